// The two records of the online data buffer, as copied byte images: where
// each field lies, the fields read from them, and the encoders that write
// them. Multi-byte fields are little-endian, but for the arbitration field.
//
// FrameRecord (18 bytes):
//   0 direction (bit 2: Tx) | 1 format and length (bit 7: extended, bits 0-3: data
//   length code) | 2-5 arbitration field | 6-13 data | 14-17 time stamp (100 us units)
// ObservedUpdateRecord (14 bytes):
//   0 row index | 1 format and length | 2-9 data | 10-13 time stamp
//
// The arbitration field holds a standard identifier as the word of
// EncodeStdIdentifier in bytes 2 and 3 (bytes 4 and 5 unused), and an extended
// one as (identifier << 3) most significant byte first, so that bytes 2 and 3
// hold its top eleven bits in the same layout. Readers that know only standard
// identifiers take bytes 2 and 3 alone.
//
// Examples: a FrameRecord with bytes 2, 3 = 0x21, 0x40 has IdentifierOf 0x10A;
// extended 0x18FEF100 is carried as C7 F7 88 00: IdentifierOf 0x63F,
// ExtendedIdentifierOf 0x18FEF100. A format-and-length byte 0x88 is Extended
// with data length code 8, 0x73 is Standard with code 3 (bits 4-6 are in
// neither field).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/CanFrame.h"
#include "zarnapi/RecordLayout.h"

struct FrameRecord {
    uint8_t bytes[18];
};

struct ObservedUpdateRecord {
    uint8_t bytes[14];
};

static_assert(IsByteImage<FrameRecord, 18>(), "record is a byte image");
static_assert(IsByteImage<ObservedUpdateRecord, 14>(), "record is a byte image");

// Both records have room for this many data bytes.
constexpr size_t kDataFieldSize = kMaxCanDataBytes;

// Field offsets, and each record's fields for the checks of its layout.
namespace frame_record {
constexpr size_t kDirection = 0;
constexpr size_t kFormatAndLength = 1;
constexpr size_t kArbitration = 2; // 4 bytes
constexpr size_t kData = 6;
constexpr size_t kTimeStamp = 14;

constexpr RecordField kFields[] = {
    {kDirection, 1},         {kFormatAndLength, 1}, {kArbitration, 4},
    {kData, kDataFieldSize}, {kTimeStamp, 4},
};
static_assert(FieldsInsideRecord(kFields, sizeof(FrameRecord)), "fields inside");
static_assert(FieldsDoNotOverlap(kFields), "fields in order, apart");
static_assert(LastFieldEndsRecord(kFields, sizeof(FrameRecord)), "fields fill it");
} // namespace frame_record

namespace observed_update {
constexpr size_t kRowIndex = 0;
constexpr size_t kFormatAndLength = 1;
constexpr size_t kData = 2;
constexpr size_t kTimeStamp = 10;

constexpr RecordField kFields[] = {
    {kRowIndex, 1}, {kFormatAndLength, 1}, {kData, kDataFieldSize}, {kTimeStamp, 4}};
static_assert(FieldsInsideRecord(kFields, sizeof(ObservedUpdateRecord)), "fields inside");
static_assert(FieldsDoNotOverlap(kFields), "fields in order, apart");
static_assert(LastFieldEndsRecord(kFields, sizeof(ObservedUpdateRecord)), "fields fill it");
} // namespace observed_update

// The time stamp of both records counts units of 100 us of the interface's
// clock, a 32-bit count that wraps about every 5 days. The writer of the
// records (the simulated library) and every reader of them (row texts, the
// log) convert with these.
//   TimeStampOfNs(123'456'789'000) -> 1234567 (cut, not rounded; wraps at 2^32)
//   NsOfTimeStamp(1234567)         -> 123'456'700'000
constexpr uint64_t kNsPerTimeStampUnit = 100000;
constexpr uint32_t kTimeStampUnitsPerSecond = 10000;
static_assert(kNsPerTimeStampUnit * kTimeStampUnitsPerSecond == 1000000000, "units of 100 us");

constexpr uint32_t TimeStampOfNs(uint64_t ns) {
    return static_cast<uint32_t>(ns / kNsPerTimeStampUnit);
}
constexpr uint64_t NsOfTimeStamp(uint32_t timeStamp) {
    return uint64_t{timeStamp} * kNsPerTimeStampUnit;
}

// Bits of the direction and the format-and-length bytes.
constexpr uint8_t kTransmittedBit = 0x04;
constexpr uint8_t kExtendedBit = 0x80;
constexpr uint8_t kDataLengthCodeMask = 0x0F;

enum class FrameDirection { Received, Transmitted };

FrameDirection DirectionOf(const FrameRecord& record);
IdentifierFormat FormatOf(const FrameRecord& record);
IdentifierFormat FormatOf(const ObservedUpdateRecord& record);

// The raw data length code, 0 to 15 (bits 0-3 of the format-and-length byte).
uint8_t DataLengthCodeOf(const FrameRecord& record);
uint8_t DataLengthCodeOf(const ObservedUpdateRecord& record);

// How many data bytes the record holds: the data length code, at most 8, since
// codes 9 to 15 would pass the end of the data field.
size_t DataByteCountOf(const FrameRecord& record);
size_t DataByteCountOf(const ObservedUpdateRecord& record);

// The 8-byte data field.
const uint8_t* DataOf(const FrameRecord& record);
const uint8_t* DataOf(const ObservedUpdateRecord& record);

// The 11-bit identifier of bytes 2 and 3, 0 to 0x7FF, in either format.
uint32_t IdentifierOf(const FrameRecord& record);

// The whole 29-bit identifier of an extended frame, as the arbitration field
// carries it (meaningful only when FormatOf is Extended).
uint32_t ExtendedIdentifierOf(const FrameRecord& record);

uint32_t TimeStampOf(const FrameRecord& record);
uint32_t TimeStampOf(const ObservedUpdateRecord& record);

// The observed row the update is for, as registered at the settings download.
uint8_t RowIndexOf(const ObservedUpdateRecord& record);

// What a record says of one frame; the encoders below write it.
struct FrameFields {
    FrameDirection direction = FrameDirection::Received;
    IdentifierFormat format = IdentifierFormat::Standard;
    uint32_t identifier = 0; // 11 bits (standard) or 29 bits (extended)
    uint8_t dataLength = 0;  // 0 to 8; larger values are written as 8
    uint8_t data[kDataFieldSize] = {};
    uint32_t timeStamp = 0; // 100 us units
};

// The format-and-length byte: extended bit and data length code (at most 8).
uint8_t FormatAndLengthByte(IdentifierFormat format, uint8_t dataLength);

// Bytes the layout leaves unused (bytes 4 and 5 of a standard frame) are 0.
FrameRecord EncodeFrameRecord(const FrameFields& fields);

// The update of observed row rowIndex with the frame's format, data and time.
ObservedUpdateRecord EncodeObservedUpdate(uint8_t rowIndex, const FrameFields& fields);
