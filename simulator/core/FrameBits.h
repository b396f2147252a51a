// The length of a data frame on the wire in bits, with the worst case of bit
// stuffing: start of frame, arbitration, control, data and CRC can be stuffed
// (one stuff bit per four bits after the first); CRC delimiter, ACK, end of
// frame and the interframe space are not.
//
//   FrameBitCount(IdFormat::Standard, 0) -> 55
//   FrameBitCount(IdFormat::Standard, 8) -> 135
//   FrameBitCount(IdFormat::Extended, 8) -> 160
#pragma once

#include <cstdint>

#include "simulator/core/BusFrame.h"

namespace zarnsim {

uint32_t FrameBitCount(IdFormat format, uint8_t length);

} // namespace zarnsim
