// The two records the demo hands to the library at a settings download, as the
// exact byte images the library reads: little-endian fields, no padding.
#pragma once

#include <cstdint>

// 24 bytes, for ZARNDLL_DefineTransmitFrame.
struct TransmitFrameRecord {
    uint8_t bytes[24];
};

// 26 bytes, for ZARNDLL_SetOnlineParameters.
struct OnlineParameterRecord {
    uint8_t bytes[26];
};

static_assert(sizeof(TransmitFrameRecord) == 24, "record is a byte image");
static_assert(sizeof(OnlineParameterRecord) == 26, "record is a byte image");

// The demo's transmit frame: identifier 0x123 (a plain number at offset 9),
// 4 data bytes AA 55 AA 55, byte 4 = 0x01; every other byte 0.
TransmitFrameRecord MakeTransmitFrameRecord();

// The demo's online parameters: 0x80, 0x100, 0xFFF, then zeros.
OnlineParameterRecord MakeOnlineParameterRecord();
