// Frames of the simulated bus as the records of the online data buffer carry
// them (the records' layout: zarnapi/FrameRecords.h).
//
//   TimeStamp100us(123'456'789'000 ns) -> 1234567 (cut, not rounded; wraps at 2^32)
//   standard 0x10A, 2 bytes 11 22, received, at 1 ms -> FrameRecord
//     00 02 | 21 40 00 00 | 11 22 00 00 00 00 00 00 | 0A 00 00 00
//   extended 0x18FEF100 -> arbitration bytes (id << 3) big-endian: C7 F7 88 00,
//     so bytes 2 and 3 hold the top eleven bits (0x63F) as a standard word would
//   Transmitted frames set bit 2 of byte 0.
#pragma once

#include <cstdint>

#include "simulator/bus/BusFrame.h"
#include "zarnapi/FrameRecords.h"

namespace zarnsim {

uint32_t TimeStamp100us(uint64_t ns);

FrameRecord EncodeFrameRecord(const TimedFrame& frame);
ObservedUpdateRecord EncodeObservedUpdate(uint8_t rowIndex, const TimedFrame& frame);

} // namespace zarnsim
