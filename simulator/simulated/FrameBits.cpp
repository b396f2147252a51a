#include "simulator/simulated/FrameBits.h"

namespace zarnsim {

namespace {

// Bits that bit stuffing applies to, without the data field.
constexpr uint32_t kStuffedStandard = 1 + 11 + 1 + 1 + 1 + 4 + 15; // SOF ID RTR IDE r0 DLC CRC
constexpr uint32_t kStuffedExtended = 1 + 11 + 1 + 1 + 18 + 1 + 2 + 4 + 15;
// CRC delimiter, ACK slot and delimiter, end of frame, interframe space.
constexpr uint32_t kUnstuffedTail = 1 + 2 + 7 + 3;

} // namespace

uint32_t FrameBitCount(IdentifierFormat format, uint8_t length) {
    const uint32_t dataBits = 8u * (length > 8 ? 8u : length);
    const uint32_t stuffed =
        (format == IdentifierFormat::Standard ? kStuffedStandard : kStuffedExtended) + dataBits;
    const uint32_t stuffBits = (stuffed - 1) / 4;
    return stuffed + stuffBits + kUnstuffedTail;
}

} // namespace zarnsim
