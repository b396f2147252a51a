// The log's clock: the interface's time stamps (a 32-bit count of 100 us
// units, zarnapi/FrameRecords.h) as Unix time.
//
// The count is tied to the PC's clock once: at the first fetch that brings a
// frame, its newest frame is taken as "now". Later stamps keep the count's
// spacing from that frame, so a line's time is off from the PC's clock by the
// time between the tying frame and the fetch that brought it, plus whatever
// the interface's clock has drifted from the PC's since. The count wraps every
// 2^32 units (4.97 days), so a stamp names a count only up to whole turns: it
// is read as the count nearest to where the interface's count stands at its
// fetch, which is the newest stamp seen plus the PC's time since the fetch
// that brought that stamp (up to 2^31 units, about 59 hours, either way). So a
// wrap continues without a step, also after days without a frame, and an older
// frame that arrives later (a buffered trace) stays older.
//
//   Tie(1234567, T)                 (T: the PC's clock at the tying fetch)
//   UnixNsOf(1234567, T)            -> T
//   UnixNsOf(1234557, T)            ->   1 ms earlier
//   UnixNsOf(1244567, T + 5 s)      ->   1 s later: the interface's spacing counts
//   after UnixNsOf(0xFFFFFFFF, ...), UnixNsOf(0x00000004, ...) -> 0.5 ms after it
//   a stamp 60 h after the newest, fetched 60 h after it -> 60 h later (the
//       count's nearest reading to the newest stamp would be 4.97 days earlier)
#pragma once

#include <cstdint>

class LogClock {
  public:
    bool IsTied() const { return m_tied; }
    // Ties `newestStamp` to `unixNsNow`, the PC's clock in nanoseconds
    // since 1970 at the fetch that brought it.
    void Tie(uint32_t newestStamp, uint64_t unixNsNow);
    // The Unix time of a stamp, in nanoseconds, brought by the fetch made at
    // `unixNsNow` on the PC's clock; only once tied. Stamps before 1970 (never
    // seen: the tie is now) give 0.
    uint64_t UnixNsOf(uint32_t timeStamp, uint64_t unixNsNow);
    // A device may start its count again: the next fetch with a frame ties
    // anew.
    void Forget() { m_tied = false; }

    // The later of two stamps, read as the nearest counts to each other.
    static uint32_t Later(uint32_t a, uint32_t b);

  private:
    bool m_tied = false;
    uint64_t m_tieUnixNs = 0;
    uint32_t m_tieStamp = 0;
    int64_t m_newestUnits = 0;        // units from the tying stamp to the newest one
    uint64_t m_newestFetchUnixNs = 0; // the PC's clock at the fetch that brought it
};
