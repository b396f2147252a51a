// The periodic request's cycle as the buffered trace shows it: the request and
// its answers, assembled in one sequence and handed over once no answer can
// come any more. What counts as an answer is each bus's own rule:
//
//   - on the simulated bus, the simulated units' frames (their role), and the
//     sequence is complete with as many answers as the units give;
//   - on a real bus, frames from the units' identifiers stamped after the
//     request and before the next one or the window's end; the sequence is
//     done at the next request, at a frame stamped past the window (stamps
//     never go back), or once the clock is kLateNs past the window (frames
//     may come in bursts).
//
//   rule {units 541, 542; window 500 ms}: Request(101 at 1.0 s),
//   Offer(541 at 1.002 s) -> taken, Offer(10A at 1.003 s) -> not taken,
//   Offer(542 at 1.6 s) -> not taken, and the sequence {101, 541} is done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "simulator/bus/BusFrame.h"
#include "simulator/config/SimConfig.h"

namespace zarnsim {

struct AnswerRule {
    static constexpr uint64_t kNoWindow = ~0ull;
    std::function<bool(const TimedFrame&)> isAnswer;
    // The sequence is complete with this many frames, the request included;
    // 0: only the window ends it.
    size_t completeAt = 0;
    uint64_t windowNs = kNoWindow; // after the request
    uint64_t lateNs = 0;           // past the window, by the clock
};

// On a real bus the units are real ones: frames from their standard
// identifiers stamped within kRealBusWindowNs after the request are its
// answers; the sequence is shown kRealBusLateNs after the window at the latest.
constexpr uint64_t kRealBusWindowNs = 500'000'000;
constexpr uint64_t kRealBusLateNs = 500'000'000;
AnswerRule UnitAnswers(const std::vector<ControlUnit>& units);

class RequestSequence {
  public:
    // A sequence longer than this takes no more answers: the trace queue
    // drops a sequence whole rather than cut, and it must fit.
    static constexpr size_t kMaxFrames = 128;
    using SequenceDone = std::function<void(const std::vector<TimedFrame>&)>;

    RequestSequence(AnswerRule rule, SequenceDone done)
        : m_rule(std::move(rule)), m_done(std::move(done)) {}

    void SetRule(AnswerRule rule) { m_rule = std::move(rule); }

    // A request went out: the sequence before it is done, a new one begins.
    void Request(const TimedFrame& request);
    // A frame on the bus; true when it is an answer (it is then in the sequence).
    bool Offer(const TimedFrame& frame);
    // Hands the sequence over once no answer can come any more.
    void Tick(uint64_t nowNs);
    // Forgets the sequence under way (offline, close).
    void Clear() { m_sequence.clear(); }
    // A request went out and its sequence is not yet handed over.
    bool UnderWay() const { return !m_sequence.empty(); }
    // When Tick hands over the sequence under way at the latest; ~0 when
    // none is under way or only answers end it.
    uint64_t ClosesAtNs() const;

  private:
    void Finish();

    AnswerRule m_rule;
    SequenceDone m_done;
    std::vector<TimedFrame> m_sequence; // the request first
};

} // namespace zarnsim
