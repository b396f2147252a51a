#include "zarnapi/FrameRecords.h"

#include <cstring>

#include "base/ByteOrder.h"
#include "zarnapi/StdIdentifier.h"

namespace {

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

} // namespace

FrameDirection DirectionOf(const FrameRecord& record) {
    return (record.bytes[frame_record::kDirection] & kTransmittedBit) != 0
               ? FrameDirection::Transmitted
               : FrameDirection::Received;
}

IdentifierFormat FormatOf(const FrameRecord& record) {
    return FormatFromByte(record.bytes[frame_record::kFormatAndLength]);
}

IdentifierFormat FormatOf(const ObservedUpdateRecord& record) {
    return FormatFromByte(record.bytes[observed_update::kFormatAndLength]);
}

uint8_t DataLengthCodeOf(const FrameRecord& record) {
    return DataLengthCodeFromByte(record.bytes[frame_record::kFormatAndLength]);
}

uint8_t DataLengthCodeOf(const ObservedUpdateRecord& record) {
    return DataLengthCodeFromByte(record.bytes[observed_update::kFormatAndLength]);
}

size_t DataByteCountOf(const FrameRecord& record) {
    return DataByteCountFromByte(record.bytes[frame_record::kFormatAndLength]);
}

size_t DataByteCountOf(const ObservedUpdateRecord& record) {
    return DataByteCountFromByte(record.bytes[observed_update::kFormatAndLength]);
}

const uint8_t* DataOf(const FrameRecord& record) {
    return record.bytes + frame_record::kData;
}

const uint8_t* DataOf(const ObservedUpdateRecord& record) {
    return record.bytes + observed_update::kData;
}

uint32_t IdentifierOf(const FrameRecord& record) {
    return DecodeStdIdentifier(record.bytes[frame_record::kArbitration],
                               record.bytes[frame_record::kArbitration + 1]);
}

uint32_t ExtendedIdentifierOf(const FrameRecord& record) {
    return GetU32BE(record.bytes + frame_record::kArbitration) >> 3;
}

uint32_t TimeStampOf(const FrameRecord& record) {
    return GetU32LE(record.bytes + frame_record::kTimeStamp);
}

uint32_t TimeStampOf(const ObservedUpdateRecord& record) {
    return GetU32LE(record.bytes + observed_update::kTimeStamp);
}

uint8_t RowIndexOf(const ObservedUpdateRecord& record) {
    return record.bytes[observed_update::kRowIndex];
}

uint8_t FormatAndLengthByte(IdentifierFormat format, uint8_t dataLength) {
    const uint8_t length = dataLength > kDataFieldSize ? kDataFieldSize : dataLength;
    return static_cast<uint8_t>((format == IdentifierFormat::Extended ? kExtendedBit : 0) | length);
}

FrameRecord EncodeFrameRecord(const FrameFields& fields) {
    FrameRecord record{};
    record.bytes[frame_record::kDirection] =
        fields.direction == FrameDirection::Transmitted ? kTransmittedBit : 0;
    record.bytes[frame_record::kFormatAndLength] =
        FormatAndLengthByte(fields.format, fields.dataLength);
    uint8_t* arbitration = record.bytes + frame_record::kArbitration;
    if (fields.format == IdentifierFormat::Standard) {
        PutU16LE(arbitration, static_cast<uint16_t>(EncodeStdIdentifier(fields.identifier)));
    } else {
        PutU32BE(arbitration, (fields.identifier & kMaxExtendedIdentifier) << 3);
    }
    std::memcpy(record.bytes + frame_record::kData, fields.data, kDataFieldSize);
    PutU32LE(record.bytes + frame_record::kTimeStamp, fields.timeStamp);
    return record;
}

ObservedUpdateRecord EncodeObservedUpdate(uint8_t rowIndex, const FrameFields& fields) {
    ObservedUpdateRecord record{};
    record.bytes[observed_update::kRowIndex] = rowIndex;
    record.bytes[observed_update::kFormatAndLength] =
        FormatAndLengthByte(fields.format, fields.dataLength);
    std::memcpy(record.bytes + observed_update::kData, fields.data, kDataFieldSize);
    PutU32LE(record.bytes + observed_update::kTimeStamp, fields.timeStamp);
    return record;
}
