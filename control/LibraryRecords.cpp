#include "control/LibraryRecords.h"

#include <cstddef>

namespace {

void PutU32LittleEndian(uint8_t* bytes, size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

} // namespace

TransmitFrameRecord MakeTransmitFrameRecord() {
    TransmitFrameRecord record{};
    record.bytes[4] = 0x01;
    PutU32LittleEndian(record.bytes, 9, 0x123); // identifier as a plain number
    record.bytes[13] = 4;                       // number of data bytes
    record.bytes[14] = 0xAA;
    record.bytes[15] = 0x55;
    record.bytes[16] = 0xAA;
    record.bytes[17] = 0x55;
    return record;
}

OnlineParameterRecord MakeOnlineParameterRecord() {
    OnlineParameterRecord record{};
    record.bytes[0] = 0x80;
    PutU32LittleEndian(record.bytes, 1, 0x100);
    PutU32LittleEndian(record.bytes, 5, 0xFFF);
    // Offset 9 (one byte) and the four 32-bit fields at 10, 14, 18 and 22 stay 0.
    return record;
}
