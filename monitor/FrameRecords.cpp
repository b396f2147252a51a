#include "monitor/FrameRecords.h"

#include "control/StdIdentifier.h"

namespace {

// FrameRecord offsets.
constexpr size_t kFrameDirection = 0;
constexpr size_t kFrameFormatAndLength = 1;
constexpr size_t kFrameIdentifierByte2 = 2;
constexpr size_t kFrameIdentifierByte3 = 3;
constexpr size_t kFrameData = 6;
constexpr size_t kFrameTimeStamp = 14;

// ObservedUpdateRecord offsets.
constexpr size_t kUpdateRowIndex = 0;
constexpr size_t kUpdateFormatAndLength = 1;
constexpr size_t kUpdateData = 2;
constexpr size_t kUpdateTimeStamp = 10;

constexpr uint8_t kTransmittedBit = 0x04;
constexpr uint8_t kExtendedBit = 0x80;
constexpr uint8_t kDataLengthCodeMask = 0x0F;

IdentifierFormat FormatFromByte(uint8_t formatAndLength) {
    return (formatAndLength & kExtendedBit) != 0 ? IdentifierFormat::Extended
                                                 : IdentifierFormat::Standard;
}

uint8_t DataLengthCodeFromByte(uint8_t formatAndLength) {
    return static_cast<uint8_t>(formatAndLength & kDataLengthCodeMask);
}

size_t DataByteCountFromByte(uint8_t formatAndLength) {
    const size_t code = DataLengthCodeFromByte(formatAndLength);
    return code < kDataFieldSize ? code : kDataFieldSize;
}

uint32_t U32LittleEndianAt(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

} // namespace

FrameDirection DirectionOf(const FrameRecord& record) {
    return (record.bytes[kFrameDirection] & kTransmittedBit) != 0 ? FrameDirection::Transmitted
                                                                  : FrameDirection::Received;
}

IdentifierFormat FormatOf(const FrameRecord& record) {
    return FormatFromByte(record.bytes[kFrameFormatAndLength]);
}

IdentifierFormat FormatOf(const ObservedUpdateRecord& record) {
    return FormatFromByte(record.bytes[kUpdateFormatAndLength]);
}

uint8_t DataLengthCodeOf(const FrameRecord& record) {
    return DataLengthCodeFromByte(record.bytes[kFrameFormatAndLength]);
}

uint8_t DataLengthCodeOf(const ObservedUpdateRecord& record) {
    return DataLengthCodeFromByte(record.bytes[kUpdateFormatAndLength]);
}

size_t DataByteCountOf(const FrameRecord& record) {
    return DataByteCountFromByte(record.bytes[kFrameFormatAndLength]);
}

size_t DataByteCountOf(const ObservedUpdateRecord& record) {
    return DataByteCountFromByte(record.bytes[kUpdateFormatAndLength]);
}

const uint8_t* DataOf(const FrameRecord& record) {
    return record.bytes + kFrameData;
}

const uint8_t* DataOf(const ObservedUpdateRecord& record) {
    return record.bytes + kUpdateData;
}

uint32_t IdentifierOf(const FrameRecord& record) {
    return DecodeStdIdentifier(record.bytes[kFrameIdentifierByte2],
                               record.bytes[kFrameIdentifierByte3]);
}

uint32_t TimeStampOf(const FrameRecord& record) {
    return U32LittleEndianAt(record.bytes + kFrameTimeStamp);
}

uint32_t TimeStampOf(const ObservedUpdateRecord& record) {
    return U32LittleEndianAt(record.bytes + kUpdateTimeStamp);
}

uint8_t RowIndexOf(const ObservedUpdateRecord& record) {
    return record.bytes[kUpdateRowIndex];
}
