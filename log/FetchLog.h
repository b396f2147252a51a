// The log file's lines of one fetch, from the row edits the dialog applied:
// each bus frame once, in Unix time, in time order.
//
// A frame shown twice in one fetch (the Last Frame row and the update of its
// observed row, or a trace row: the same time stamp, identifier and data) is
// one line. Trace frames are never merged with one another: the trace lists
// each frame the bus carried, two alike included. A frame that an earlier
// fetch of the same Go Online wrote already is not written again
// (log/WrittenFrames.h). The times are the interface's stamps tied to the
// PC's clock at the first fetch that brings a frame (log/LogClock.h); the
// lines are sorted by time, stably, so that equal times keep the order shown.
// An observed update in extended format has no identifier to log
// (log/LoggedFrame.h), and one whose row is the Last Frame row has none
// either: both are left out and counted.
//
//   Last Frame 10A#01 at 5, update of row 10A: 10A#01 at 5, trace 200#02 at 3
//       -> 200#02 at 3, 10A#01 at 5
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "log/LogClock.h"
#include "log/LoggedFrame.h"
#include "monitor/OnlineView.h"
#include "log/WrittenFrames.h"

struct FetchLog {
    std::vector<LoggedFrame> frames; // in the order they are written
    size_t extendedUpdatesLeftOut = 0;
    size_t lastFrameRowUpdatesLeftOut = 0;
};

// What the log carries from one fetch to the next while online: the tie of
// the interface's clock to the PC's and the frames written lately. Both are
// forgotten at each Go Online.
struct LogMemory {
    LogClock clock;
    WrittenFrames written;

    void Forget() {
        clock.Forget();
        written.Forget();
    }
};

// rowIdentifier gives the identifier an observed row was registered with
// (kLastFrameMarker for the Last Frame row); unixNowNs the PC's clock in
// nanoseconds since 1970, asked once for each fetch with a frame to write: the
// first ties the clock, the later ones tell how far the interface's count has
// gone on since (log/LogClock.h).
FetchLog LogOfFetch(const std::vector<RowEdit>& edits,
                    const std::function<uint32_t(int row)>& rowIdentifier, LogMemory& memory,
                    const std::function<uint64_t()>& unixNowNs);
