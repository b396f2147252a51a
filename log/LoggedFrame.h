// A frame of the online data as the log file writes it (candump/CandumpLine.h):
// the frame, the record's time stamp (100 us units of the interface's clock)
// and the line's time in nanoseconds. LoggedFrameOf gives the stamp's own
// time; the log places it in Unix time (log/FetchLog.h).
//
//   frame record, standard 0x10A, 3 bytes 01 AB 7F, time stamp 1234567
//       -> {1234567, 123456700000 ns, {0x10A, Standard, 3, {0x01, 0xAB, 0x7F}}}
//       -> on "zarn0": "(0000000123.456700) zarn0 10A#01AB7F\n"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/CanFrame.h"
#include "zarnapi/FrameRecords.h"

struct LoggedFrame {
    uint32_t timeStamp = 0;
    uint64_t timeNs = 0; // the line's time
    CanFrame frame;
};

// An extended frame with the whole 29-bit identifier its arbitration field
// carries; data length codes above 8 give the 8 bytes the record holds.
LoggedFrame LoggedFrameOf(const FrameRecord& record);

// An observed update carries no identifier: the caller names the identifier of
// the row it updates, which the demo registered with the library as a standard
// identifier (bits beyond 11 dropped). An update in extended format matched
// only the low 11 bits of the frame's identifier, and the rest is not in the
// record: it has no frame to log (nullopt) rather than an invented one.
std::optional<LoggedFrame> LoggedFrameOf(const ObservedUpdateRecord& record,
                                         uint32_t rowIdentifier);

// The frame's candump line with its newline, appended to text.
void AppendLogLine(std::string& text, const LoggedFrame& logged, std::string_view interfaceName);
