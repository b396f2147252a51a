// The bus's clock tied to the PC's clock: the bus counts nanoseconds from a
// zero of its own (the same count its 100 us time stamps come from), and the
// first tie gives that zero a Unix time, kept for the library's life, so that
// a frame's Unix time and its time stamp stay a constant apart.
//
//   tie.TieOnce(bus 5 s, Unix 1,700,000,000 s)  -> the bus's zero is Unix 1,699,999,995 s
//   tie.UnixNs(bus 6.5 s)                       -> Unix 1,700,000,001.5 s
//   tie.TieOnce(bus 9 s, Unix 1,800,000,000 s)  -> no change: the first tie holds
#pragma once

#include <cstdint>

namespace zarnsim {

class WallClockTie {
  public:
    void TieOnce(uint64_t busNs, uint64_t unixNs) {
        if (!m_tied) {
            // Modulo 2^64: adding a bus time back gives the Unix time even
            // when the bus's count is the larger.
            m_unixAtZeroNs = unixNs - busNs;
            m_tied = true;
        }
    }
    // The Unix time of a bus time; before the first tie the bus time itself.
    uint64_t UnixNs(uint64_t busNs) const { return m_unixAtZeroNs + busNs; }

  private:
    uint64_t m_unixAtZeroNs = 0;
    bool m_tied = false;
};

// The PC's clock: nanoseconds since 1 January 1970 UTC.
uint64_t SystemUnixNs();

} // namespace zarnsim
