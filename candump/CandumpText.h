// Frames of the online data as lines of a can-utils candump log (the format
// `candump -l` writes and `log2asc`, python-can and our simulator read):
// "(seconds.microseconds) interface identifier#data".
//
// The time comes from the record's time stamp (100 us units): seconds with ten
// digits, as candump writes them, and six digits of microseconds. A standard
// identifier has three hex digits, an extended one eight; data bytes are pairs
// of upper-case hex digits.
//
//   standard 0x10A, 3 bytes 01 AB 7F, time stamp 1234567, on "zarn0"
//       -> "(0000000123.456700) zarn0 10A#01AB7F"
//   extended 0x18FEF100, no data, time stamp 0  -> "(0000000000.000000) zarn0 18FEF100#"
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zarnapi/FrameRecords.h"

// One logged frame.
struct CandumpFrame {
    uint32_t timeStamp = 0; // 100 us units
    IdentifierFormat format = IdentifierFormat::Standard;
    uint32_t identifier = 0; // 11 bits (standard) or 29 bits (extended)
    uint8_t length = 0;      // data bytes, 0 to 8
    uint8_t data[kDataFieldSize] = {};
};

// A frame record as the line shows it: an extended frame with the whole
// 29-bit identifier its arbitration field carries; data length codes above 8
// give the 8 bytes the record holds.
CandumpFrame CandumpFrameOf(const FrameRecord& record);

// An observed update carries no identifier: the caller names the identifier of
// the row it updates. Bits beyond the format's width (11 or 29) are dropped.
CandumpFrame CandumpFrameOf(const ObservedUpdateRecord& record, uint32_t rowIdentifier);

// The line with its newline.
std::string FormatCandumpLogLine(const CandumpFrame& frame, std::string_view interfaceName);

// What every line begins with, up to and including the '#':
// "(seconds.microseconds) interface identifier#". Bits of the identifier
// beyond the format's width (11 or 29) are dropped.
//   AppendCandumpHead(line, 1500000, "can0", Standard, 0x7FF) -> "(0000000001.500000) can0 7FF#"
void AppendCandumpHead(std::string& line, uint64_t microseconds, std::string_view interfaceName,
                       IdentifierFormat format, uint32_t identifier);
