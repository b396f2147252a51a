// One CAN frame as the simulated bus carries it, and the key by which frames
// win arbitration.
//
//   ArbitrationKey({0x100, standard}) < ArbitrationKey({0x200, standard})
//   ArbitrationKey({0x10A, standard}) < ArbitrationKey({0x10A << 18, extended})
//     (the standard frame's dominant IDE bit wins over the extended frame's SRR)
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
// trace goes. The bus carries no remote frames (the records have no remote bit).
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

// The arbitration field as the bits go out, first bit highest: identifier bits,
// RTR/SRR, IDE and for extended frames the low 18 bits. Lower key wins.
inline uint32_t ArbitrationKey(const BusFrame& frame) {
    if (frame.format == IdentifierFormat::Standard) {
        return (frame.id & 0x7FFu) << 21;
    }
    const uint32_t base = (frame.id >> 18) & 0x7FFu;
    const uint32_t low = frame.id & 0x3FFFFu;
    return (base << 21) | (1u << 20) | (1u << 19) | (low << 1);
}

// The 11-bit identifier the demo shows: the identifier itself for a standard
// frame, its top eleven bits for an extended one.
inline uint32_t DisplayIdentifier(const BusFrame& frame) {
    return frame.format == IdentifierFormat::Standard ? (frame.id & 0x7FFu)
                                                      : ((frame.id >> 18) & 0x7FFu);
}

} // namespace zarnsim
