// The two records the demo hands to the library at a settings download, as the
// exact byte images the library reads: little-endian fields, no padding. The
// demo fills them (control/DemoRecords.h); the library reads the fields below.
//
// TransmitFrameRecord (24 bytes, ZARNDLL_DefineTransmitFrame):
//   4 0x01 | 9-12 identifier as a plain number | 13 data byte count | 14-21 data
// OnlineParameterRecord (26 bytes, ZARNDLL_SetOnlineParameters):
//   0 u8 | 1 u32 | 5 u32 | 9 u8 | 10, 14, 18, 22 u32
#pragma once

#include <cstddef>
#include <cstdint>

#include "zarnapi/RecordLayout.h"

struct TransmitFrameRecord {
    uint8_t bytes[24];
};

struct OnlineParameterRecord {
    uint8_t bytes[26];
};

static_assert(IsByteImage<TransmitFrameRecord, 24>(), "record is a byte image");
static_assert(IsByteImage<OnlineParameterRecord, 26>(), "record is a byte image");

namespace transmit_frame {
constexpr size_t kMarker = 4;
constexpr size_t kIdentifier = 9; // 4 bytes, not in the layout of EncodeStdIdentifier
constexpr size_t kDataLength = 13;
constexpr size_t kData = 14; // room for 8 bytes up to the record's end
constexpr size_t kDataSize = 8;

// Every byte of the record, the ones the demo leaves unset included.
constexpr RecordField kFields[] = {
    {0, 4},                                                          // not set
    {kMarker, 1},     {5, 4},                                        // not set
    {kIdentifier, 4}, {kDataLength, 1}, {kData, kDataSize}, {22, 2}, // not set
};
static_assert(FieldsInsideRecord(kFields, sizeof(TransmitFrameRecord)), "fields inside");
static_assert(FieldsDoNotOverlap(kFields), "fields in order, apart");
static_assert(LastFieldEndsRecord(kFields, sizeof(TransmitFrameRecord)), "fields fill it");
} // namespace transmit_frame

namespace online_parameters {
constexpr size_t kFirst = 0;       // 1 byte
constexpr size_t kSecond = 1;      // 4 bytes
constexpr size_t kThird = 5;       // 4 bytes
constexpr size_t kFourth = 9;      // 1 byte
constexpr size_t kLastFields = 10; // four 4-byte fields at 10, 14, 18 and 22

constexpr RecordField kFields[] = {
    {kFirst, 1},          {kSecond, 4},         {kThird, 4},          {kFourth, 1},
    {kLastFields + 0, 4}, {kLastFields + 4, 4}, {kLastFields + 8, 4}, {kLastFields + 12, 4},
};
static_assert(FieldsInsideRecord(kFields, sizeof(OnlineParameterRecord)), "fields inside");
static_assert(FieldsDoNotOverlap(kFields), "fields in order, apart");
static_assert(LastFieldEndsRecord(kFields, sizeof(OnlineParameterRecord)), "fields fill it");
} // namespace online_parameters
