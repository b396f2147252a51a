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
// FormatCandumpLine gives the line back in the form candump writes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "simulator/core/BusFrame.h"

namespace zarnsim {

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
    BusFrame frame;      // of a remote frame: no data, length as asked for
    bool remote = false; // "#R": a request for the frame, without data
};

struct CandumpParse {
    std::optional<CandumpLine> line;
    CandumpError error = CandumpError::None;
    // The text ended where the line needed more, and what there is could
    // begin a good line: what a capture stopped in the middle of a line leaves.
    bool cutShort = false;
};

CandumpParse ParseCandumpLine(std::string_view text);

// "(1436509052.249713) can0 123#DEADBEEF" for the line parsed from it.
std::string FormatCandumpLine(const CandumpLine& line);

} // namespace zarnsim
