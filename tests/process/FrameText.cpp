#include "tests/process/FrameText.h"

FrameText FrameOf(const ListRow& row) {
    return row.size() < 5 ? FrameText{} : FrameText{row[1], row[3], row[4]};
}

void PrintTo(const FrameText& frame, std::ostream* out) {
    *out << frame.id << ' ' << frame.direction << " \"" << frame.data << '"';
}

std::vector<FrameText> FramesOf(const std::vector<ListRow>& rows) {
    std::vector<FrameText> frames;
    for (const ListRow& row : rows)
        frames.push_back(FrameOf(row));
    return frames;
}
