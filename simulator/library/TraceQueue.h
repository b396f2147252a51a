// Trace frames waiting for the next fetches: direct frames (the interface's own
// transmissions) one by one, buffered sequences (one periodic-request cycle)
// as a whole. Bounded: what does not fit is dropped and counted.
//
//   PushDirect(a); PushSequence({r, x, y})
//   TakeChunk(13) -> direct {a};   TakeChunk(13) -> buffered first+last {r, x, y}
//   a sequence of 20 frames -> buffered first {13 frames}, then last {7 frames}
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "simulator/bus/BusFrame.h"
#include "zarnapi/OnlineDataLayout.h"

namespace zarnsim {

enum class TraceDelivery : uint8_t { Direct, Buffered };

struct TraceChunk {
    // A chunk fills one trace block.
    static constexpr size_t kMaxFrames = online_data::kMaxTraceFrames;
    TraceDelivery mode = TraceDelivery::Direct;
    bool firstPart = false;
    bool lastPart = false;
    size_t count = 0;
    std::array<TimedFrame, kMaxFrames> frames{};
};

class TraceQueue {
  public:
    static constexpr size_t kDefaultCapacity = 256;

    explicit TraceQueue(size_t capacity = kDefaultCapacity) : m_capacity(capacity) {}

    void PushDirect(const TimedFrame& frame);
    void PushSequence(const std::vector<TimedFrame>& frames);

    // The next piece to deliver, of at most maxFrames (<= 13) frames of one
    // mode; count 0 when nothing waits.
    TraceChunk TakeChunk(size_t maxFrames);

    void Clear() { m_entries.clear(); }
    size_t Size() const { return m_entries.size(); }
    uint64_t DroppedFrames() const { return m_dropped; }

  private:
    struct Entry {
        TimedFrame frame;
        TraceDelivery mode;
        bool sequenceStart;
        bool sequenceEnd;
    };
    size_t m_capacity;
    std::deque<Entry> m_entries;
    uint64_t m_dropped = 0;
};

} // namespace zarnsim
