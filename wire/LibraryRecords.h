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

struct TransmitFrameRecord {
    uint8_t bytes[24];
};

struct OnlineParameterRecord {
    uint8_t bytes[26];
};

static_assert(sizeof(TransmitFrameRecord) == 24, "record is a byte image");
static_assert(sizeof(OnlineParameterRecord) == 26, "record is a byte image");

namespace transmit_frame {
constexpr size_t kMarker = 4;
constexpr size_t kIdentifier = 9; // 4 bytes, not in the layout of EncodeStdIdentifier
constexpr size_t kDataLength = 13;
constexpr size_t kData = 14; // room for 8 bytes up to the record's end
} // namespace transmit_frame

namespace online_parameters {
constexpr size_t kFirst = 0;       // 1 byte
constexpr size_t kSecond = 1;      // 4 bytes
constexpr size_t kThird = 5;       // 4 bytes
constexpr size_t kFourth = 9;      // 1 byte
constexpr size_t kLastFields = 10; // four 4-byte fields at 10, 14, 18 and 22
} // namespace online_parameters
