// A trace or observed row as the end-to-end tests compare it: identifier,
// direction and data text ("AA  55  " for two bytes), so that a failed
// comparison prints the frames, not the columns.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ShownRow.h"

struct FrameText {
    std::string id;
    std::string direction;
    std::string data;
    bool operator==(const FrameText& other) const {
        return id == other.id && direction == other.direction && data == other.data;
    }
};
FrameText FrameOf(const ShownRow& row);
void PrintTo(const FrameText& frame, std::ostream* out);
std::vector<FrameText> FramesOf(const std::vector<ShownRow>& rows);
