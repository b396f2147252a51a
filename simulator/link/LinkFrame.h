// A frame received over a link to a real bus, on its way from the link's
// thread to the bus: when it reached the library, the source's own time of
// it, and the connection it came over.
#pragma once

#include <cstdint>

#include "base/CanFrame.h"

namespace zarnsim {

struct LinkFrame {
    CanFrame frame;
    // When it reached the library, on the library's clock. A source whose
    // own stamps give the spacing of the frames of one read (an slcan
    // adapter's) places the read's earlier frames before its arrival.
    uint64_t receivedNs = 0;
    // The source's own time of the frame: a socketcand server's Unix time;
    // 0 where the bus does not use it.
    uint64_t sourceNs = 0;
    // 1 for the first connection or session of the link, one more at each
    // reconnection.
    uint32_t connection = 0;
};

} // namespace zarnsim
