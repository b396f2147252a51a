// What the demo puts into the two records it hands to the library at a
// settings download (their layout: zarnapi/LibraryRecords.h).
#pragma once

#include "zarnapi/LibraryRecords.h"

// The demo's transmit frame: identifier 0x123 (a plain number at offset 9),
// 4 data bytes AA 55 AA 55, byte 4 = 0x01; every other byte 0.
TransmitFrameRecord MakeTransmitFrameRecord();

// The demo's online parameters: 0x80, 0x100, 0xFFF, then zeros.
OnlineParameterRecord MakeOnlineParameterRecord();
