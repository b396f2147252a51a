// What the library writes to an slcan (LAWICEL) adapter: short text commands,
// each ended by CR.
//
// A frame goes out as `t` (standard) or `T` (extended), a remote request as
// `r`/`R`: the identifier as 3 or 8 hex digits, the length as one digit, the
// data as two upper-case digits a byte. Identifiers are masked to their
// format's width and lengths above 8 sent as 8, so that every frame makes a
// command the adapter can read.
//
//   standard 0x123, AA 55             -> "t1232AA55\r"
//   extended 0x18FEF100, no data      -> "T18FEF1000\r"
//   standard 0x7FF, remote, 4 asked   -> "r7FF4\r"
//
// The bus rate goes out as the S command of the digit the adapter's family
// sets it with (SlcanFamilyRates.h): RateCommand('6') -> "S6\r".
//
// Never written: a bare CR (some adapters repeat their last command on it,
// which could put a frame on the bus twice), an LF, `Z` (time stamps on or
// off, which some adapters store), N with digits (a serial number written to
// flash): a frame line's length tells whether the adapter adds its time
// stamps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/CanFrame.h"

namespace zarnsim::slcan {

// The commands without arguments.
inline constexpr const char kCloseCommand[] = "C\r";     // close the channel
inline constexpr const char kOpenCommand[] = "O\r";      // open it
inline constexpr const char kListenCommand[] = "L\r";    // open it listening only (or arm that)
inline constexpr const char kSilentCommand[] = "M1\r";   // the next O listens only (CANable 2.5)
inline constexpr const char kVersionCommand[] = "V\r";   // ask for the version
inline constexpr const char kDetailsCommand[] = "v\r";   // ask for the firmware's details
inline constexpr const char kSerialCommand[] = "N\r";    // ask for the serial number
inline constexpr const char kStatusCommand[] = "F\r";    // read the status flags
inline constexpr const char kNodeStateCommand[] = "f\r"; // read the bus state (VL2K)

// "S6\r" for '6'.
std::string RateCommand(char digit);

// Appends the frame's command (with its CR) to `out`.
void AppendFrameCommand(const CanFrame& frame, std::string& out);

} // namespace zarnsim::slcan
