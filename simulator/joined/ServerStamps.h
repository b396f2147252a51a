// Time stamps for a joined bus's frames on the library's clock. A received
// frame's stamp is the server's time plus an offset, so the spacing the
// server saw is kept however the frames came in bursts. A frame is never
// stamped after it reached the library: the offset is at most the least
// (arrival - server time) of any frame, that is the two clocks' difference
// plus the shortest way a frame took. It is taken from the first frame of
// each connection and then follows the server's clock:
//   - down at once, when a frame would be stamped after its arrival (it came
//     faster than any before it, or the server's clock stepped ahead);
//   - up only slowly, by at most kSlewNs a second, toward the least delay of
//     each second, so a drifting clock (50 ppm: 50 us a second) is followed
//     with no visible step and a late frame (a TCP stall, a late first frame)
//     moves nothing;
//   - up at once only when a whole second of frames (kConfirmNs of arrival
//     time) was more than kStepBehindNs behind: the server's clock stepped
//     back (a Raspberry Pi without a clock chip that sets its time from the
//     network). Meanwhile those frames are stamped at their arrival. One
//     frame back within the bound ends the wait: it was a stall, not a step.
// A change of the offset by more than kStepNs at once counts as a step of
// the server's clock. No stamp is earlier than the last one given, received
// or the library's own.
//
//   Received({server 100.0 s, reached 5.0 s, connection 1}) -> 5.0 s (offset -95 s)
//   Received({server 100.2 s, reached 5.9 s, connection 1}) -> 5.2 s (a burst's spacing)
//   Received({server 100.3 s, reached 5.25 s, connection 1}) -> 5.25 s (offset -95.05 s)
//   Own(5.1 s) -> 5.25 s (never before the last)
//   Received({server 3700.4 s, reached 5.4 s, connection 1}) -> 5.4 s: stepped 1 h ahead,
//       StepsTaken() == 1, LastStepNs() about +3600 s
//   Received({server 7.0 s, reached 9.0 s, connection 2})   -> 9.0 s (new connection, new offset)
#pragma once

#include <cstdint>

#include "simulator/joined/ClientExchange.h"

namespace zarnsim {

class ServerStamps {
  public:
    static constexpr uint64_t kStepNs = 1'000'000'000;       // a larger change is a step
    static constexpr uint64_t kStepBehindNs = 2'000'000'000; // behind by more: a step back?
    static constexpr uint64_t kConfirmNs = 1'000'000'000;    // ... for this long: yes
    static constexpr uint64_t kSlewNs = 1'000'000;           // per kSlewPeriodNs
    static constexpr uint64_t kSlewPeriodNs = 1'000'000'000; // of arrival time

    uint64_t Received(const ServerFrame& frame);
    uint64_t Own(uint64_t nowNs);

    // Steps of the server's clock taken since the start, and the last one's
    // size (server time against the offset before it; negative: back).
    uint64_t StepsTaken() const { return m_steps; }
    int64_t LastStepNs() const { return m_lastStepNs; }

  private:
    void NewOffset(uint64_t offsetNs, uint64_t receivedNs);
    void MoveOffset(uint64_t offsetNs, uint64_t receivedNs);
    bool ConfirmStepBack(uint64_t frameOffsetNs, uint64_t receivedNs);
    void FollowDrift(uint64_t frameOffsetNs, uint64_t receivedNs);
    uint64_t Clamp(uint64_t ns);

    uint32_t m_connection = 0;
    uint64_t m_offsetNs = 0; // added modulo 2^64: server times are the larger
    uint64_t m_lastNs = 0;
    // The least (arrival - server time) of the current second, in offset terms.
    uint64_t m_periodStartNs = 0;
    uint64_t m_periodLeastNs = 0;
    bool m_periodSeen = false;
    // A step back being confirmed: since when, and the least offset seen.
    bool m_confirming = false;
    uint64_t m_confirmStartNs = 0;
    uint64_t m_confirmLeastNs = 0;
    uint64_t m_steps = 0;
    int64_t m_lastStepNs = 0;
};

} // namespace zarnsim
