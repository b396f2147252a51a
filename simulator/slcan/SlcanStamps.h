// Time stamps on the library's clock for the frames an slcan adapter sent.
//
// The frames that came in one read are stamped when the read came: the last
// of them at its arrival. Where the adapter adds its own millisecond time
// stamps (0 to 59999, wrapping at 60000), the frames before it keep the
// spacing those give; a frame without one shares the stamp of the frame after
// it. No stamp is earlier than the last one given (a read's first frames may
// reach back further than the read before) nor later than the arrival.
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

namespace zarnsim::slcan {

struct AdapterFrame {
    CanFrame frame;
    uint64_t stampNs = 0;              // on the library's clock
    uint64_t arrivalNs = 0;            // when the read that ended its line came
    std::optional<uint16_t> adapterMs; // the adapter's own time stamp, when it adds them
};

// From one adapter time stamp to a later one, across the wrap:
//   (1000, 1025) -> 25 ms, (59990, 5) -> 15 ms, (7, 7) -> 0
uint64_t AdapterSpacingNs(uint16_t earlierMs, uint16_t laterMs);

class AdapterStamps {
  public:
    // Stamps frames[first..] (one read's, in the order they came) at arrivalNs.
    void StampRead(std::vector<AdapterFrame>& frames, size_t first, uint64_t arrivalNs);
    uint64_t LastNs() const { return m_lastNs; }

  private:
    uint64_t m_lastNs = 0;
};

} // namespace zarnsim::slcan
