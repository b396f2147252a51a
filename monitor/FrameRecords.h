// The two records of the online data buffer, as copied byte images, and the
// fields the demo reads from them. Multi-byte fields are little-endian.
//
// FrameRecord (18 bytes):
//   0 direction (bit 2: Tx) | 1 format and length (bit 7: extended, bits 0-3: data
//   length code) | 2-5 arbitration field (identifier in bytes 2, 3) | 6-13 data |
//   14-17 time stamp (100 us units)
// ObservedUpdateRecord (14 bytes):
//   0 row index | 1 format and length | 2-9 data | 10-13 time stamp
//
// Examples: a FrameRecord with bytes 2, 3 = 0x21, 0x40 has IdentifierOf 0x10A;
// a format-and-length byte 0x88 is Extended with data length code 8, 0x73 is
// Standard with code 3 (bits 4-6 are not part of either field).
#pragma once

#include <cstddef>
#include <cstdint>

struct FrameRecord {
    uint8_t bytes[18];
};

struct ObservedUpdateRecord {
    uint8_t bytes[14];
};

static_assert(sizeof(FrameRecord) == 18, "record is a byte image");
static_assert(sizeof(ObservedUpdateRecord) == 14, "record is a byte image");

// Both records have room for this many data bytes.
constexpr size_t kDataFieldSize = 8;

enum class FrameDirection { Received, Transmitted };
enum class IdentifierFormat { Standard, Extended };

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

uint32_t TimeStampOf(const FrameRecord& record);
uint32_t TimeStampOf(const ObservedUpdateRecord& record);

// The observed row the update is for, as registered at the settings download.
uint8_t RowIndexOf(const ObservedUpdateRecord& record);
