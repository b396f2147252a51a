// Finds, reads and checks the simulator's configuration and the log it may
// replay (ReplayLogLoader.h).
//
//   LoadSimulatorConfig("", "C:\\Demo\\ZARNAPI.ini") with no such file -> defaults
//   LoadSimulatorConfig("/tmp/sim.ini", ...) with "replay = drive.log"
//       -> the frames of /tmp/drive.log, timed from the first one
#pragma once

#include <string>

#include "simulator/config/SimConfig.h"

namespace zarnsim {

// path relative to the folder of configPath (either slash); absolute paths
// ("/x", "\\x", "C:\\x") stay as they are.
//   ResolveBeside("C:\\Demo\\ZARNAPI.ini", "logs\\a.log") -> "C:\\Demo\\logs\\a.log"
std::string ResolveBeside(const std::string& configPath, const std::string& path);

// Reads and parses a configuration file and the log it names.
ConfigLoad LoadConfigFile(const std::string& path);

// The file named by the environment (must exist when named), else the file
// beside the library (optional: without it, the defaults).
ConfigLoad LoadSimulatorConfig(const std::string& environmentPath, const std::string& besidePath);

} // namespace zarnsim
