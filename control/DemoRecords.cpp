/*
 * Fills the two records handed to the library at a settings download with the demo's fixed values.
 * Each record starts zero-initialised, so every field not set here stays 0.
 */
#include "control/DemoRecords.h"

#include "base/ByteOrder.h"

TransmitFrameRecord MakeTransmitFrameRecord() {
    using namespace transmit_frame;
    TransmitFrameRecord record{};
    record.bytes[kMarker] = 0x01;
    // PutU32LE stores 0x123 least significant byte first, giving 23 01 00 00 at the identifier
    // offset.
    PutU32LE(record.bytes + kIdentifier, 0x123);
    record.bytes[kDataLength] = 4;
    record.bytes[kData + 0] = 0xAA;
    record.bytes[kData + 1] = 0x55;
    record.bytes[kData + 2] = 0xAA;
    record.bytes[kData + 3] = 0x55;
    return record;
}

OnlineParameterRecord MakeOnlineParameterRecord() {
    using namespace online_parameters;
    OnlineParameterRecord record{};
    record.bytes[kFirst] = 0x80;
    PutU32LE(record.bytes + kSecond, 0x100);
    PutU32LE(record.bytes + kThird, 0xFFF);
    // The byte at kFourth and the four 32-bit fields from kLastFields stay 0.
    return record;
}
