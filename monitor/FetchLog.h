// The log file's lines of one fetch, from the row edits the dialog applied:
// each bus frame once, in the order of the time stamps.
//
// A frame shown twice in one fetch (the Last Frame row and the update of its
// observed row, or a trace row: the same time stamp, identifier and data) is
// one line. Trace frames are never merged with one another: the trace lists
// each frame the bus carried, two alike included. The lines are sorted by time
// stamp, stably, so that equal stamps keep the order shown. An observed update
// in extended format has no identifier to log (monitor/LoggedFrame.h): it is
// left out and counted.
//
//   Last Frame 10A#01 at 5, update of row 10A: 10A#01 at 5, trace 200#02 at 3
//       -> 200#02 at 3, 10A#01 at 5
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "monitor/LoggedFrame.h"
#include "monitor/OnlineView.h"

struct FetchLog {
    std::vector<LoggedFrame> frames; // in the order they are written
    size_t extendedUpdatesLeftOut = 0;
};

// rowIdentifier gives the identifier an observed row was registered with.
FetchLog LogOfFetch(const std::vector<RowEdit>& edits,
                    const std::function<uint32_t(int row)>& rowIdentifier);
