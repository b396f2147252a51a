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
// The bus rate goes out as the adapter's standard rate command, S0 to S8:
//
//   RateCommand(500000)  -> "S6\r"      RateCommand(1000000) -> "S8\r"
//   RateCommand(300000)  -> nullopt     (SlcanRatesText() lists the rates there are)
//   RateText(500000)     -> "500 kbit/s", RateText(1000000) -> "1 Mbit/s"
//
// Never written: a bare CR (some adapters repeat their last command on it,
// which could put a frame on the bus twice) and `Z` (time stamps on or off,
// which some adapters store): a frame line's length tells whether the adapter
// adds its time stamps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/CanFrame.h"

namespace zarnsim::slcan {

// The commands without arguments.
inline constexpr const char kCloseCommand[] = "C\r";   // close the channel
inline constexpr const char kOpenCommand[] = "O\r";    // open it
inline constexpr const char kListenCommand[] = "L\r";  // open it listening only
inline constexpr const char kVersionCommand[] = "V\r"; // ask for the version
inline constexpr const char kStatusCommand[] = "F\r";  // read the status flags

// The standard rates, one row each: the rate in bit/s and the digit after S.
struct SlcanRate {
    uint32_t bitRate;
    char code;
};
inline constexpr SlcanRate kSlcanRates[] = {
    {10000, '0'},  {20000, '1'},  {50000, '2'},  {100000, '3'},  {125000, '4'},
    {250000, '5'}, {500000, '6'}, {800000, '7'}, {1000000, '8'},
};

// "S6\r" for 500000; nullopt for a rate that has no standard command.
std::optional<std::string> RateCommand(uint32_t bitRate);

// The rates there are, in bit/s as a configuration writes them, for the error
// that names another: "10000, 20000, 50000, 100000, 125000, 250000, 500000,
// 800000 or 1000000".
std::string SlcanRatesText();

// A rate for messages: "10 kbit/s", "1 Mbit/s"; other rates "33333 bit/s".
std::string RateText(uint32_t bitRate);

// Appends the frame's command (with its CR) to `out`.
void AppendFrameCommand(const CanFrame& frame, std::string& out);

} // namespace zarnsim::slcan
