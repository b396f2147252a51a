// The frames the log wrote lately, so that a frame a later fetch shows again
// is not written twice: the buffered trace's last part brings frames of
// earlier fetches, and a frame shown as the Last Frame or an observed update
// in one fetch may come in a later fetch's trace.
//
// A frame is one already written when a line of the same time (Unix time of
// its stamp) and the same frame (base/CanFrame.h) was written. Lines alike
// within one fetch are that many frames of the bus (the trace lists each
// frame, two alike included): of n lines alike, those beyond the number
// already written are new. Frames at other times are other frames, both
// written. What is remembered spans 10 s: lines more than 10 s older than the
// newest one written are forgotten.
//
//   written 10A#01 at t; a fetch with 10A#01 at t, 10A#01 at t+1 -> 10A#01 at t+1
//   written 300#30 at t once; a fetch with 300#30 at t twice     -> 300#30 at t once
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "log/LoggedFrame.h"

class WrittenFrames {
  public:
    // How long a written line is remembered, from the newest one.
    static constexpr uint64_t kMemoryNs = 10'000'000'000;

    // The lines of one fetch (Unix times) that were not written before, in
    // their order; they are remembered as written.
    std::vector<LoggedFrame> TakeNew(const std::vector<LoggedFrame>& lines);
    // At Go Online: the times of a new tie are not those of the old one.
    void Forget() { m_written.clear(); }

    size_t Remembered() const;

  private:
    struct Alike {
        CanFrame frame;
        size_t count;
    };
    using Lines = std::map<uint64_t, std::vector<Alike>>; // by time

    static size_t& CountOf(Lines& lines, const LoggedFrame& line);

    Lines m_written;
};
