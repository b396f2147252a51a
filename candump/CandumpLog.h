// A whole candump log read into frames timed from its first time stamp, with
// what real captures hold beyond the plain format counted, not judged: what a
// reader makes of it is its own affair.
//
//   "(1.0) can0 10A#01\n(1.5) can0 200#02\n"  -> 10A at 0, 200 at 500 ms
//   "(1.0) can0 10A#01\n(1.1) can0 7DF#R\n"   -> 10A at 0; remoteFrames {1, line 2}
//   "(2.0) can0 10A#01\n(1.0) can0 200#02\n"  -> both at 0; stepsBack {1, line 2}, 1 s back
//   "(1.0) can0 10A#01\n(1.1) can0 12"        -> 10A at 0; cutLastLine {line 2, MissingFrame}
//   "(1.0) can0 10A#01\n(1.1) can0 12#00\n"   -> no frames; badLine {line 2, BadIdentifier}
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/CanFrame.h"
#include "candump/CandumpLine.h"

struct CandumpLogFrame {
    uint64_t offsetNs = 0; // from the first line's time stamp
    CanFrame frame;
};

// A line that did not parse: its number (from 1) and why.
struct CandumpLineFault {
    size_t line = 0;
    CandumpError error = CandumpError::None;
};

// How often one kind of oddity occurred, and the line where it first did.
struct CandumpOddity {
    size_t count = 0;
    size_t firstLine = 0; // 0: none
};

struct CandumpLog {
    // Blank lines are skipped. Empty when a line is bad.
    std::vector<CandumpLogFrame> frames;
    // A line no candump log has (but a cut last line): reading stopped there.
    std::optional<CandumpLineFault> badLine;
    // Remote frames are left out of frames: the bus and the online data
    // records this log feeds carry none. Their time stamps still count.
    CandumpOddity remoteFrames;
    // Time stamps before the latest one so far, as captures that reordered
    // frames write them: a player following the log's clock sends such a
    // frame at once, so it is timed at the latest time stamp seen.
    CandumpOddity stepsBack;
    uint64_t firstStepBackNs = 0; // how far the first of them went back
    // A capture stopped in the middle of a line leaves a last line cut short;
    // it is dropped. Only the last line: anywhere else it is a bad line.
    std::optional<CandumpLineFault> cutLastLine;
};

CandumpLog ReadCandumpLog(std::string_view text);
