// One CAN frame as the library's bus carries it, whichever bus that is: what
// the interface's records tell of it, and when it ended on the bus.
#pragma once

#include <cstdint>

#include "base/CanFrame.h"
#include "zarnapi/FrameRecords.h"

namespace zarnsim {

// Where a frame goes in the trace besides the last frame and observed rows.
enum class TraceRole : uint8_t {
    None,     // traffic of the virtual nodes or of a replayed log
    Direct,   // the interface's own transmission: direct trace
    Sequence, // part of a periodic-request cycle: buffered trace
};

// The frame as the interface's records tell it: who sent it and where its
// trace goes; and the outside tool that sent it, if one did. The bus carries no
// remote frames (the records have no remote bit).
struct BusFrame : CanFrame {
    FrameDirection direction = FrameDirection::Received;
    TraceRole role = TraceRole::None;
    uint32_t outsideClient = 0; // the outside tool's client that sent it; 0: none
};

// A frame that has left the bus: its last bit ended at endNs.
struct TimedFrame {
    BusFrame frame;
    uint64_t endNs = 0;
};

// The 11-bit identifier the demo shows: the identifier itself for a standard
// frame, its top eleven bits for an extended one.
inline uint32_t DisplayIdentifier(const BusFrame& frame) {
    return frame.format == IdentifierFormat::Standard ? (frame.id & 0x7FFu)
                                                      : ((frame.id >> 18) & 0x7FFu);
}

} // namespace zarnsim
