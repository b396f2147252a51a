// Time stamps on the library's clock for the frames an slcan adapter sent.
//
// The frames that came in one read are stamped when the read came: the last
// of them at its arrival. Where the adapter adds its own time stamps, the
// frames before it keep the spacing those give; a frame without one shares
// the stamp of the frame after it. No stamp is earlier than the last one
// given (a read's first frames may reach back further than the read before)
// nor later than the arrival.
//
// What a stamp counts is its firmware's (SlcanFamily.h): 4 digits of
// milliseconds wrapping at 60,000 (LAWICEL's), 8 digits of microseconds
// wrapping at 3,600,000,000 (a CANable 2 fork) or of milliseconds wrapping at
// 2^32 (an Arduino sketch), a frame counter that is no time at all:
//
//   AdapterTimeOf(0xEA5F, {4, 60000, 1000})  -> 59,999 ms, wrapping at 60 s
//   AdapterTimeOf(0xEA60, {4, 60000, 1000})  -> nullopt (past the wrap: not this count)
//   AdapterTimeOf(7, {4, 65536, 0})           -> nullopt (a frame counter)
//   AdapterTimeOf(1000, {8, 0, 1000000})      -> 1 ms, wrap not known
//
//   arrival 10.000 s, adapter {1000, 1010, 1025} ms -> 9.975, 9.985, 10.000 s
//   arrival 10.000 s, adapter {59990, 5} ms (wrapped) -> 9.985, 10.000 s
//   arrival 10.000 s, no adapter stamps, 3 frames    -> 10.000 s each
//   last 9.990 s, arrival 10.000 s, adapter {0, 100} -> 9.990 s (not 9.900), 10.000 s
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/CanFrame.h"
#include "simulator/slcan/SlcanFamily.h"

namespace zarnsim::slcan {

// A stamp on the adapter's clock: from its count's zero, and where the count
// wraps (0: not known).
struct AdapterTime {
    uint64_t ns = 0;
    uint64_t wrapNs = 0;
};

std::optional<AdapterTime> AdapterTimeOf(uint32_t value, const SlcanStampFormat& format);

// From one adapter time stamp to a later one, across the wrap; where the
// wrap is not known, a later stamp lower than the earlier gives 0; stamps of
// different counts give 0:
//   (1000, 1025) ms -> 25 ms, (59990, 5) ms -> 15 ms, (7, 7) -> 0
uint64_t AdapterSpacingNs(const AdapterTime& earlier, const AdapterTime& later);

struct AdapterFrame {
    CanFrame frame;
    uint64_t stampNs = 0;                   // on the library's clock
    uint64_t arrivalNs = 0;                 // when the read that ended its line came
    std::optional<AdapterTime> adapterTime; // the adapter's own time stamp, when it adds them
};

class AdapterStamps {
  public:
    // Stamps frames[first..] (one read's, in the order they came) at arrivalNs.
    void StampRead(std::vector<AdapterFrame>& frames, size_t first, uint64_t arrivalNs);
    uint64_t LastNs() const { return m_lastNs; }

  private:
    uint64_t m_lastNs = 0;
};

} // namespace zarnsim::slcan
