// A data frame on the simulated wire: its length in bits and the key by which
// it wins arbitration.
//
// The length has the worst case of bit stuffing: start of frame, arbitration,
// control, data and CRC can be stuffed (one stuff bit per four bits after the
// first); CRC delimiter, ACK, end of frame and the interframe space are not.
//
//   FrameBitCount(IdentifierFormat::Standard, 0) -> 55
//   FrameBitCount(IdentifierFormat::Standard, 8) -> 135
//   FrameBitCount(IdentifierFormat::Extended, 8) -> 160
//
//   ArbitrationKey({0x100, standard}) < ArbitrationKey({0x200, standard})
//   ArbitrationKey({0x10A, standard}) < ArbitrationKey({0x10A << 18, extended})
//     (the standard frame's dominant IDE bit wins over the extended frame's SRR)
#pragma once

#include <cstdint>

#include "simulator/bus/BusFrame.h"

namespace zarnsim {

uint32_t FrameBitCount(IdentifierFormat format, uint8_t length);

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

} // namespace zarnsim
