// The simulator's configuration text: one "key = value" per line; blank lines
// and lines starting with '#' or ';' are ignored. Every key may appear once.
//
//   "bus_bitrate = 250000"        -> busBitRate 250000
//   "unit1_faults = 0301, 0420"   -> unit 1 answers with fault codes 0x0301, 0x0420
//   "replay = logs/drive.log"     -> replayPath "logs/drive.log" (resolved by the loader)
//   "bus_bitrate = fast"          -> error at that line: "bus_bitrate: not a number"
//   "bitrate = 1"                 -> error: "unknown key 'bitrate'"
// The keys and their ranges are listed in kConfigKeys (ConfigParser.cpp) and
// in simulator/README.md.
#pragma once

#include <string>
#include <string_view>

#include "simulator/config/SimConfig.h"

namespace zarnsim {

// The file name only goes into errors. Replay frames are not loaded here.
ConfigLoad ParseConfigText(std::string_view text, const std::string& fileName);

} // namespace zarnsim
