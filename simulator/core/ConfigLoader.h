// Finds, reads and checks the simulator's configuration and the log it may
// replay.
//
//   LoadSimulatorConfig("", "C:\\Demo\\ZARNAPI.ini") with no such file -> defaults
//   LoadSimulatorConfig("/tmp/sim.ini", ...) with "replay = drive.log"
//       -> the frames of /tmp/drive.log, timed from the first one
//   a log line "(1.0) can0 12#00" -> error "drive.log(3): identifier is not 3 or 8 hex digits"
//   a log line "(1.0) can0 123#R" -> skipped, counted and noted in replayNotes
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "candump/CandumpLog.h"
#include "simulator/core/SimConfig.h"

namespace zarnsim {

// The frames of a candump log (candump/CandumpLog.h) as the replay of config,
// at least one frame. What real captures hold is replayed with a note
// (config.replayNotes, one a kind): remote frames are skipped and counted, a
// time stamp before the latest one so far is taken as no delay, a last line
// cut short is ignored.
ConfigLoad ParseCandumpLog(std::string_view text, const std::string& fileName, SimConfig config);

// One note for each kind of oddity the log showed, in this order: remote
// frames, time stepping back, a cut last line.
//   remoteFrames {2, line 2} -> "car.log(2): remote frame skipped, the online
//                                data records have no remote bit (2 in all)"
std::vector<ReplayNote> ReplayNotesOf(const CandumpLog& log, const std::string& fileName);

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
