// The replay log: a candump log (candump/CandumpLog.h) read into the frames
// the simulated bus replays in place of its virtual nodes.
//
//   "(1.0) can0 123#DEADBEEF\n(1.5) can0 18FEF100#00\n"
//       -> frames at 0 and 500 ms, span 500 ms, no notes
//   a log line "(1.0) can0 12#00" -> error "drive.log(1): identifier is not 3 or 8 hex digits"
//   a log line "(1.0) can0 123#R" -> skipped, counted and noted in replayNotes
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "candump/CandumpLog.h"
#include "simulator/config/SimConfig.h"

namespace zarnsim {

// The frames of a candump log as the replay of config, at least one frame.
// What real captures hold is replayed with a note (config.replayNotes, one a
// kind): remote frames are skipped and counted, a time stamp before the
// latest one so far is taken as no delay, a last line cut short is ignored.
ConfigLoad ParseCandumpLog(std::string_view text, const std::string& fileName, SimConfig config);

// One note for each kind of oddity the log showed, in this order: remote
// frames, time stepping back, a cut last line.
//   remoteFrames {2, line 2} -> "car.log(2): remote frame skipped, the online
//                                data records have no remote bit (2 in all)"
std::vector<ReplayNote> ReplayNotesOf(const CandumpLog& log, const std::string& fileName);

} // namespace zarnsim
