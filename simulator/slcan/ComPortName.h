// The path that opens a configured COM port (`slcan = COM5`).
//
// Windows opens COM1 to COM9 by their bare names, but COM10 and above only
// through the device namespace, as `\\.\COM10`; that path works for every
// number (also under Wine, which maps it to the prefix's dosdevices/comN), so
// every port is opened that way. The name is "COM" in any case and a number
// from 1 to kMaxComPort without leading zeros, or already such a path.
//
//   "COM5"       -> "\\.\COM5"       "com12" -> "\\.\COM12"
//   "\\.\COM10"  -> "\\.\COM10"
//   "COM0", "COM05", "COM", "COM5 ", "/dev/ttyACM0", "COM10000" -> nullopt
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarnsim::slcan {

inline constexpr unsigned kMaxComPort = 9999;

std::optional<std::string> ComPortPath(std::string_view name);

} // namespace zarnsim::slcan
