// The log's clock: the interface's time stamps (a 32-bit count of 100 us
// units, zarnapi/FrameRecords.h) as Unix time.
//
// The count is tied to the PC's clock once: at the first fetch that brings a
// frame, its newest frame is taken as "now". Later stamps keep the count's
// spacing from that frame, so a line's time is off from the PC's clock by the
// time between the tying frame and the fetch that brought it, plus whatever
// the interface's clock has drifted from the PC's since. A stamp is read as
// the nearest count to the newest stamp seen (up to 2^31 units, about 59
// hours, either way), so a wrap of the 32-bit count continues without a step,
// and an older frame that arrives later (a buffered trace) stays older.
//
//   Tie(1234567, 1'700'000'000'500'000'000)
//   UnixNsOf(1234567)    -> 1'700'000'000'500'000'000
//   UnixNsOf(1234557)    ->   1 ms earlier
//   UnixNsOf(1244567)    ->   1 s later
//   after UnixNsOf(0xFFFFFFFF), UnixNsOf(0x00000004) -> 0.5 ms after it
#pragma once

#include <cstdint>

class LogClock {
  public:
    bool IsTied() const { return m_tied; }
    // Ties `newestStamp` to `unixNsNow`, the PC's clock in nanoseconds
    // since 1970.
    void Tie(uint32_t newestStamp, uint64_t unixNsNow);
    // The Unix time of a stamp, in nanoseconds; only once tied. Stamps
    // before 1970 (never seen: the tie is now) give 0.
    uint64_t UnixNsOf(uint32_t timeStamp);
    // A device may start its count again: the next fetch with a frame ties
    // anew.
    void Forget() { m_tied = false; }

    // The later of two stamps, read as the nearest counts to each other.
    static uint32_t Later(uint32_t a, uint32_t b);

  private:
    bool m_tied = false;
    uint64_t m_tieUnixNs = 0;
    uint32_t m_newestStamp = 0;
    int64_t m_newestUnits = 0; // units from the tying stamp to the newest one
};
