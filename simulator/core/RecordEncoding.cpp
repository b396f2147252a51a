/*
 * Turns bus frames into the fixed-size records of the online data. The 18-byte frame record holds
 * direction, format and length, identifier, eight data bytes and the end time. The 14-byte
 * observed update holds a row index and no identifier.
 */
#include "simulator/core/RecordEncoding.h"

#include <cstring>

#include "control/StdIdentifier.h"

namespace zarnsim {

namespace {

constexpr uint8_t kTransmittedBit = 0x04;
constexpr uint8_t kExtendedBit = 0x80;

uint8_t FormatAndLength(const BusFrame& frame) {
    const uint8_t length = frame.length > 8 ? 8 : frame.length;
    // Bit 7 marks an extended identifier and the low bits hold the length, cut to 8: an extended
    // frame with 8 bytes gives 0x88.
    return static_cast<uint8_t>((frame.format == IdFormat::Extended ? kExtendedBit : 0) | length);
}

void PutLittleEndian32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

} // namespace

// End times are counted in units of 100 µs and cut to 32 bits: 1.5 s gives 15000.
uint32_t TimeStamp100us(uint64_t ns) {
    return static_cast<uint32_t>(ns / 100000u);
}

FrameRecord EncodeFrameRecord(const TimedFrame& timed) {
    const BusFrame& frame = timed.frame;
    FrameRecord record{};
    record.bytes[0] = frame.direction == Direction::Transmitted ? kTransmittedBit : 0;
    record.bytes[1] = FormatAndLength(frame);
    if (frame.format == IdFormat::Standard) {
        // Standard identifiers fill only bytes 2 and 3, low byte first, and bytes 4 and 5 stay
        // zero.
        const uint32_t word = EncodeStdIdentifier(frame.id);
        record.bytes[2] = static_cast<uint8_t>(word & 0xFFu);
        record.bytes[3] = static_cast<uint8_t>(word >> 8);
    } else {
        // Extended identifiers are shifted left by three and stored high byte first: 0x1 becomes
        // 00 00 00 08.
        const uint32_t shifted = (frame.id & 0x1FFFFFFFu) << 3;
        for (int i = 0; i < 4; ++i) {
            record.bytes[2 + i] = static_cast<uint8_t>(shifted >> (24 - 8 * i));
        }
    }
    // All eight data bytes are copied whatever the length.
    std::memcpy(&record.bytes[6], frame.data.data(), 8);
    PutLittleEndian32(&record.bytes[14], TimeStamp100us(timed.endNs));
    return record;
}

ObservedUpdateRecord EncodeObservedUpdate(uint8_t rowIndex, const TimedFrame& timed) {
    ObservedUpdateRecord record{};
    record.bytes[0] = rowIndex;
    record.bytes[1] = FormatAndLength(timed.frame);
    std::memcpy(&record.bytes[2], timed.frame.data.data(), 8);
    PutLittleEndian32(&record.bytes[10], TimeStamp100us(timed.endNs));
    return record;
}

} // namespace zarnsim
