// What the library says of an slcan adapter it identified, at Open (on the
// debugger output and standard error, after "ZARNAPI simulator: slcan COM5: "),
// and the words of the failures that follow from its family; the rules are
// RulesOf(identification).
//
//   {Canable1}, "8ca5d39" -> "CANable 1.x firmware (8ca5d39): answers only V;
//                             cannot listen only; no status flags"
//   {Usbtin}, "V0100 v0108" -> "USBtin (V0100 v0108): answers each command; listens only
//                               with L; status flags as states, bus off in bit 7"
//   {CanableVl2k}, "VL2K4" -> "CANable 2 VL2K firmware (VL2K4): answers each command;
//                              listens only with L; status flags as events, no bus-off
//                              bit (f names the bus state)"
//   {Lawicel, ArduinoCanbusMonitor}, "V1013" -> "LAWICEL CANUSB or Arduino sketch
//       arduino-canbus-monitor (V1013): answers each command; cannot listen only;
//       status flags not read (they differ between these); S7, S9 not used (they
//       differ between these)"
//   {}, "hello" -> "not recognised (\"hello\"), driven by LAWICEL's rules: answers
//                   each command; cannot listen only; status flags as events, no
//                   bus-off bit"
#pragma once

#include <string>

#include "simulator/slcan/SlcanIdentify.h"
#include "simulator/slcan/SlcanRules.h"

namespace zarnsim::slcan {

std::string DescribeSlcanAdapter(const SlcanIdentification& identification,
                                 const SlcanRules& rules);

// The commands that make a family listen only: "L", "M1 then O", "L then O";
// "" for Impossible.
const char* SlcanListenOnlyCommands(SlcanListenOnly way);

// The families that can listen only, and how, for the failure of a
// listen-only Open on one that cannot: "CANable 2 VL2K firmware (L), ...,
// Arduino sketch CanHacker (L then O)".
std::string SlcanListenOnlyFamiliesText();

// Why an adapter may answer nothing to V, for the failure that says so.
inline constexpr const char kSlcanSilentVersionHint[] =
    "a CANable 1.x firmware whose version text is over 63 characters answers nothing";

} // namespace zarnsim::slcan
