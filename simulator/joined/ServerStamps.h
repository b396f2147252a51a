// Time stamps for a joined bus's frames on the library's clock. A received
// frame's stamp is the server's time plus an offset, so the spacing the
// server saw is kept however the frames came in bursts. The offset is taken
// from the first frame of each connection (the time it reached the library
// less its server time) and then follows the server's clock:
//   - slowly, by at most kSlewNs a second, toward the least delay seen each
//     second, so a drifting clock (50 ppm: 50 us a second) is followed with
//     no visible step;
//   - at once, when a frame would be stamped more than kStepAheadNs ahead of
//     its arrival or more than kStepBehindNs behind it: the server's clock
//     stepped (a Raspberry Pi without a clock chip that gets its time from
//     the network). A TCP stall makes a late burst legitimate, hence the
//     wider bound behind.
// No stamp is earlier than the last one given, received or the library's
// own, nor more than kStepAheadNs after the frame reached the library.
//
//   Received({server 100.0 s, reached 5.0 s, connection 1}) -> 5.0 s (offset -95 s)
//   Received({server 100.2 s, reached 5.9 s, connection 1}) -> 5.2 s (a burst's spacing)
//   Own(5.1 s) -> 5.2 s (never before the last)
//   Received({server 70.3 s, reached 5.95 s, connection 1}) -> 5.95 s: stepped back 30 s,
//       StepsTaken() == 1, LastStepNs() == -30 s
//   Received({server 7.0 s, reached 9.0 s, connection 2})   -> 9.0 s (new connection, new offset)
#pragma once

#include <cstdint>

#include "simulator/joined/ClientExchange.h"

namespace zarnsim {

class ServerStamps {
  public:
    static constexpr uint64_t kStepAheadNs = 1'000'000'000;
    static constexpr uint64_t kStepBehindNs = 2'000'000'000;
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
    void FollowDrift(uint64_t delayOffsetNs, uint64_t receivedNs);
    uint64_t Clamp(uint64_t ns);

    uint32_t m_connection = 0;
    uint64_t m_offsetNs = 0; // added modulo 2^64: server times are the larger
    uint64_t m_lastNs = 0;
    // The least (arrival - server time) of the current second, in offset terms.
    uint64_t m_periodStartNs = 0;
    uint64_t m_periodLeastNs = 0;
    bool m_periodSeen = false;
    uint64_t m_steps = 0;
    int64_t m_lastStepNs = 0;
};

} // namespace zarnsim
