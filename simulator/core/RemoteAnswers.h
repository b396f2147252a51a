// The periodic request's answers on a remote bus: the frames from the
// configured units' identifiers stamped after a request and before the next
// one or kWindowNs, whichever comes first. With the request they form one
// sequence, handed over once no more answers can come: at the next request, at
// a frame stamped past the window (stamps never go back), or once the clock
// is kLateNs past the window (a server may deliver in bursts).
//
//   units 541, 542: Request(101 at 1.0 s), Offer(541 at 1.002 s) -> taken,
//   Offer(10A at 1.003 s) -> not taken, Offer(542 at 1.6 s) -> not taken and
//   the sequence {101, 541} is done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "simulator/core/BusFrame.h"

namespace zarnsim {

class RemoteAnswers {
  public:
    static constexpr uint64_t kWindowNs = 500'000'000;
    static constexpr uint64_t kLateNs = 500'000'000;
    // A sequence longer than this takes no more answers: the trace queue
    // drops a sequence whole rather than cut, and it must fit.
    static constexpr size_t kMaxFrames = 128;
    using SequenceDone = std::function<void(const std::vector<TimedFrame>&)>;

    void SetUnitIds(std::vector<uint32_t> ids) { m_unitIds = std::move(ids); }
    void SetSequenceDone(SequenceDone done) { m_done = std::move(done); }

    // A request went out: the sequence before it is done, a new one begins.
    void Request(const TimedFrame& request);
    // A received frame; true when it is an answer (it is then in the sequence).
    bool Offer(const TimedFrame& frame);
    // Hands the sequence over once no answer can come any more.
    void Tick(uint64_t nowNs);
    // Forgets the sequence under way (offline, close).
    void Clear() { m_sequence.clear(); }

  private:
    void Finish();

    std::vector<uint32_t> m_unitIds;
    std::vector<TimedFrame> m_sequence; // the request first
    SequenceDone m_done;
};

} // namespace zarnsim
