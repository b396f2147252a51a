#include "tests/process/FrameText.h"

FrameText FrameOf(const ShownRow& row) {
    return FrameText{row.id, row.direction, row.data};
}

void PrintTo(const FrameText& frame, std::ostream* out) {
    *out << frame.id << ' ' << frame.direction << " \"" << frame.data << '"';
}

std::vector<FrameText> FramesOf(const std::vector<ShownRow>& rows) {
    std::vector<FrameText> frames;
    for (const ShownRow& row : rows)
        frames.push_back(FrameOf(row));
    return frames;
}
