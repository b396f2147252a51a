// One line of a candump log (the can-utils log format, `candump -l`):
// "(seconds.fraction) interface identifier#data".
//
//   "(1436509052.249713) can0 123#DEADBEEF"
//       -> 1436509052.249713 s, "can0", standard 0x123, 4 bytes DE AD BE EF
//   "(0.000001) vcan1 1ABCDEF0#"   -> extended 0x1ABCDEF0 (8 digits), no data
//   "(1.5) can0 7FF#0102"          -> 1.5 s, standard 0x7FF, 2 bytes
//   "(1.0) can0 800#00"            -> IdentifierOutOfRange (3 digits: 0 to 7FF)
//   "(1.0) can0 123#ABC"           -> BadData (odd number of digits)
//   "(1.0) can0 123#R"             -> remote frame, standard 0x123, length 0
//   "(1.0) can0 123#R4"            -> remote frame asking for 4 bytes
//   "(1.0) can0 123#R9"            -> BadRemoteLength
//   "(1.0) can0 123##1AA"          -> FdFrame (not replayed)
//   "1.0 can0 123#00"              -> MissingTimestamp
//   "(1.0) can0 12"                -> MissingFrame, cutShort: the text ends
//                                     where a capture stopped mid-line would
//
// Printed, a line has the form candump writes: seconds with ten digits, six
// digits of microseconds, a standard identifier with three hex digits, an
// extended one with eight, data bytes as pairs of upper-case hex digits.
//
//   standard 0x10A, 3 bytes 01 AB 7F, at 123.4567 s, on "zarn0"
//       -> "(0000000123.456700) zarn0 10A#01AB7F"
//   extended 0x18FEF100, no data, at 0 s  -> "(0000000000.000000) zarn0 18FEF100#"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/CanFrame.h"

enum class CandumpError {
    None,
    MissingTimestamp,     // no "(" ... ")" at the start
    BadTimestamp,         // not "digits.digits" (at most 10 and 9 digits)
    MissingInterface,     // nothing between the time stamp and the frame
    MissingFrame,         // no "identifier#data" after the interface
    BadIdentifier,        // not 3 or 8 hexadecimal digits before '#'
    IdentifierOutOfRange, // above 0x7FF (3 digits) or 0x1FFFFFFF (8 digits)
    BadData,              // not pairs of hexadecimal digits after '#'
    TooManyDataBytes,     // more than 8 data bytes
    BadRemoteLength,      // "#R" followed by anything but one digit 0 to 8
    FdFrame,              // "##": CAN FD is not part of this bus
    TrailingText,         // anything after the frame
};

// A short English reason for messages: BadData -> "data is not pairs of hex digits".
const char* CandumpErrorText(CandumpError error);

struct CandumpLine {
    uint64_t timeNs = 0; // time stamp as given, in nanoseconds
    std::string interfaceName;
    CanFrame frame; // "#R": a remote frame, no data, length as asked for
};

struct CandumpParse {
    std::optional<CandumpLine> line;
    CandumpError error = CandumpError::None;
    // The text ended where the line needed more, and what there is could
    // begin a good line: what a capture stopped in the middle of a line leaves.
    bool cutShort = false;
};

CandumpParse ParseCandumpLine(std::string_view text);

// The line without its newline, appended to text: time stamp cut to whole
// microseconds, identifier bits beyond the format's width (11 or 29) dropped,
// at most 8 data bytes.
//   1436509052249713000 ns, "can0", standard 0x123, DE AD BE EF
//       -> "(1436509052.249713) can0 123#DEADBEEF"
//   remote standard 0x7DF asking for 8 bytes -> "... 7DF#R8" (length 0: "7DF#R")
void AppendCandumpLine(std::string& text, uint64_t timeNs, std::string_view interfaceName,
                       const CanFrame& frame);

// "(1436509052.249713) can0 123#DEADBEEF" for the line parsed from it.
std::string FormatCandumpLine(const CandumpLine& line);
