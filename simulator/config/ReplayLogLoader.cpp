#include "simulator/config/ReplayLogLoader.h"

#include <cstdio>

namespace zarnsim {

namespace {

// 30000 ns -> "0.000030"
std::string SecondsText(uint64_t ns) {
    char text[32];
    std::snprintf(text, sizeof(text), "%llu.%06llu",
                  static_cast<unsigned long long>(ns / 1000000000ull),
                  static_cast<unsigned long long>(ns % 1000000000ull / 1000ull));
    return text;
}

} // namespace

std::vector<ReplayNote> ReplayNotesOf(const CandumpLog& log, const std::string& fileName) {
    std::vector<ReplayNote> notes;
    if (log.remoteFrames.count != 0) {
        notes.push_back({fileName, log.remoteFrames.firstLine,
                         "remote frame skipped, the online data records have no remote bit (" +
                             std::to_string(log.remoteFrames.count) + " in all)"});
    }
    if (log.stepsBack.count != 0) {
        notes.push_back({fileName, log.stepsBack.firstLine,
                         "time stamp " + SecondsText(log.firstStepBackNs) +
                             " s before the latest one, sent without delay (" +
                             std::to_string(log.stepsBack.count) + " in all)"});
    }
    if (log.cutLastLine) {
        notes.push_back({fileName, log.cutLastLine->line,
                         std::string("last line cut short (") +
                             CandumpErrorText(log.cutLastLine->error) + "), ignored"});
    }
    return notes;
}

ConfigLoad ParseCandumpLog(std::string_view text, const std::string& fileName, SimConfig config) {
    const CandumpLog log = ReadCandumpLog(text);
    if (log.badLine) {
        return {std::nullopt, {fileName, log.badLine->line, CandumpErrorText(log.badLine->error)}};
    }
    if (log.frames.empty()) {
        return {std::nullopt, {fileName, 0, "the log holds no frame"}};
    }
    config.replayFrames.clear();
    for (const CandumpLogFrame& logged : log.frames) {
        config.replayFrames.push_back(ReplayFrame{logged.offsetNs, logged.frame});
    }
    config.replayNotes = ReplayNotesOf(log, fileName);
    config.replayRemoteFramesSkipped = log.remoteFrames.count;
    config.replaySpanNs = log.frames.back().offsetNs;
    return {std::move(config), {}};
}

} // namespace zarnsim
