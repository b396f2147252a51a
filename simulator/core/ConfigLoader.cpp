#include "simulator/core/ConfigLoader.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "simulator/core/ConfigParser.h"

namespace zarnsim {

namespace {

std::optional<std::string> ReadWholeFile(const std::string& path) {
    // Opened in binary mode so the bytes arrive unchanged, '\r' included; both parsers treat '\r'
    // as space.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

bool IsAbsolute(const std::string& path) {
    // A leading slash or backslash counts as absolute, and so does a colon in second place, as in
    // the drive letter of "C:x".
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
           (path.size() >= 2 && path[1] == ':');
}

// 30000 ns -> "0.000030"
std::string SecondsText(uint64_t ns) {
    char text[32];
    std::snprintf(text, sizeof(text), "%llu.%06llu",
                  static_cast<unsigned long long>(ns / 1000000000ull),
                  static_cast<unsigned long long>(ns % 1000000000ull / 1000ull));
    return text;
}

// "sim.ini(4)"; the file alone for line 0.
std::string PlaceText(const std::string& file, size_t line) {
    return line == 0 ? file : file + "(" + std::to_string(line) + ")";
}

} // namespace

std::string FormatConfigError(const ConfigError& error) {
    return PlaceText(error.file, error.line) + ": " + error.reason;
}

std::string FormatReplayNote(const ReplayNote& note) {
    return PlaceText(note.file, note.line) + ": " + note.reason;
}

std::vector<ReplayNote> ReplayNotesOf(const CandumpLog& log, const std::string& fileName) {
    std::vector<ReplayNote> notes;
    // Each note points at the first line of its kind and carries the total count of that kind.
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
        // One bad line fails the whole load, reported with the log's own file name and that line.
        return {std::nullopt, {fileName, log.badLine->line, CandumpErrorText(log.badLine->error)}};
    }
    if (log.frames.empty()) {
        return {std::nullopt, {fileName, 0, "the log holds no frame"}};
    }
    config.replayFrames.clear();
    for (const CandumpLogFrame& logged : log.frames) {
        ScriptedFrame scripted{logged.offsetNs, {}};
        // Only the CanFrame part is assigned, so the rest of scripted.frame keeps what {} gave it.
        static_cast<CanFrame&>(scripted.frame) = logged.frame;
        config.replayFrames.push_back(scripted);
    }
    config.replayNotes = ReplayNotesOf(log, fileName);
    config.replayRemoteFramesSkipped = log.remoteFrames.count;
    // The span is the last frame's offset: frames at 0, 20 and 50 ms give 50 ms.
    config.replaySpanNs = log.frames.back().offsetNs;
    return {std::move(config), {}};
}

std::string ResolveBeside(const std::string& configPath, const std::string& path) {
    if (IsAbsolute(path)) {
        return path;
    }
    const size_t slash = configPath.find_last_of("/\\");
    // A configuration path with no folder leaves the log path as written, relative to the working
    // directory.
    if (slash == std::string::npos) {
        return path;
    }
    return configPath.substr(0, slash + 1) + path;
}

ConfigLoad LoadConfigFile(const std::string& path) {
    const std::optional<std::string> text = ReadWholeFile(path);
    if (!text) {
        return {std::nullopt, {path, 0, "cannot read the file"}};
    }
    ConfigLoad load = ParseConfigText(*text, path);
    if (!load.config || !load.config->replay) {
        return load;
    }
    const std::string logPath = ResolveBeside(path, load.config->replayPath);
    const std::optional<std::string> log = ReadWholeFile(logPath);
    if (!log) {
        return {std::nullopt, {logPath, 0, "cannot read the replay log"}};
    }
    // Stored as resolved so that later use and messages name the file that was actually read.
    load.config->replayPath = logPath;
    return ParseCandumpLog(*log, logPath, std::move(*load.config));
}

ConfigLoad LoadSimulatorConfig(const std::string& environmentPath, const std::string& besidePath) {
    if (!environmentPath.empty()) {
        return LoadConfigFile(environmentPath);
    }
    // The file beside the library is optional: if it cannot be read, the result is the defaults
    // with an empty error. An environment path that cannot be read is an error instead.
    if (besidePath.empty() || !ReadWholeFile(besidePath)) {
        return {SimConfig{}, {}};
    }
    return LoadConfigFile(besidePath);
}

} // namespace zarnsim
