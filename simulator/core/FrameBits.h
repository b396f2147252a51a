// The length of a data frame on the wire in bits, with the worst case of bit
// stuffing: start of frame, arbitration, control, data and CRC can be stuffed
// (one stuff bit per four bits after the first); CRC delimiter, ACK, end of
// frame and the interframe space are not.
//
//   FrameBitCount(IdentifierFormat::Standard, 0) -> 55
//   FrameBitCount(IdentifierFormat::Standard, 8) -> 135
//   FrameBitCount(IdentifierFormat::Extended, 8) -> 160
#pragma once

#include <cstdint>

#include "simulator/core/BusFrame.h"

namespace zarnsim {

uint32_t FrameBitCount(IdentifierFormat format, uint8_t length);

} // namespace zarnsim
