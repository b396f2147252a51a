#include "simulator/core/ConfigLoader.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "simulator/core/CandumpParser.h"
#include "simulator/core/ConfigParser.h"

namespace zarnsim {

namespace {

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

bool IsAbsolute(const std::string& path) {
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
           (path.size() >= 2 && path[1] == ':');
}

bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// How often a log showed one kind of oddity, and where first.
struct LogOddity {
    size_t count = 0;
    size_t firstLine = 0;
    // Counts the line; true for the first.
    bool Count(size_t line) {
        if (count++ == 0) {
            firstLine = line;
            return true;
        }
        return false;
    }
};

// 30000 ns -> "0.000030"
std::string SecondsText(uint64_t ns) {
    char text[32];
    std::snprintf(text, sizeof(text), "%llu.%06llu",
                  static_cast<unsigned long long>(ns / 1000000000ull),
                  static_cast<unsigned long long>(ns % 1000000000ull / 1000ull));
    return text;
}

} // namespace

std::string FormatConfigError(const ConfigError& error) {
    std::string text = error.file;
    if (error.line != 0) {
        text += "(" + std::to_string(error.line) + ")";
    }
    return text + ": " + error.reason;
}

ConfigLoad ParseCandumpLog(std::string_view text, const std::string& fileName, SimConfig config) {
    std::vector<ScriptedFrame> frames;
    uint64_t firstNs = 0;
    uint64_t latestNs = 0; // the log's clock: the latest time stamp so far
    bool anyTime = false;
    LogOddity remote;
    LogOddity stepBack;
    uint64_t firstStepBackNs = 0;
    std::optional<ConfigError> cutLine;
    size_t lineNumber = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        const std::string_view line =
            text.substr(pos, end == std::string_view::npos ? text.size() - pos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        ++lineNumber;
        if (IsBlank(line)) {
            continue;
        }
        const CandumpParse parse = ParseCandumpLine(line);
        if (!parse.line) {
            // A capture stopped mid-line leaves a cut last line: that one is
            // dropped, anywhere else it is a fault.
            if (parse.cutShort && IsBlank(text.substr(pos))) {
                cutLine = ConfigError{fileName, lineNumber,
                                      std::string("last line cut short (") +
                                          CandumpErrorText(parse.error) + "), ignored"};
                break;
            }
            return {std::nullopt, {fileName, lineNumber, CandumpErrorText(parse.error)}};
        }
        // Time stamps that step back come from captures that reordered
        // frames; a player following the log's clock sends such a frame at
        // once, so it is timed at the latest time stamp seen.
        const uint64_t timeNs = parse.line->timeNs;
        if (!anyTime) {
            firstNs = latestNs = timeNs;
            anyTime = true;
        } else if (timeNs < latestNs) {
            if (stepBack.Count(lineNumber)) {
                firstStepBackNs = latestNs - timeNs;
            }
        } else {
            latestNs = timeNs;
        }
        // The online data records have no remote bit: shown, a remote frame
        // would pass for a data frame, so it is left off the bus.
        if (parse.line->remote) {
            remote.Count(lineNumber);
            continue;
        }
        frames.push_back(ScriptedFrame{latestNs - firstNs, parse.line->frame});
    }
    if (frames.empty()) {
        return {std::nullopt, {fileName, 0, "the log holds no frame"}};
    }
    if (remote.count != 0) {
        config.replayNotes.push_back(
            {fileName, remote.firstLine,
             "remote frame skipped, the online data records have no remote bit (" +
                 std::to_string(remote.count) + " in all)"});
    }
    if (stepBack.count != 0) {
        config.replayNotes.push_back({fileName, stepBack.firstLine,
                                      "time stamp " + SecondsText(firstStepBackNs) +
                                          " s before the latest one, sent without delay (" +
                                          std::to_string(stepBack.count) + " in all)"});
    }
    if (cutLine) {
        config.replayNotes.push_back(std::move(*cutLine));
    }
    config.replayRemoteFramesSkipped = remote.count;
    config.replaySpanNs = frames.back().offsetNs;
    config.replayFrames = std::move(frames);
    return {std::move(config), {}};
}

std::string ResolveBeside(const std::string& configPath, const std::string& path) {
    if (IsAbsolute(path)) {
        return path;
    }
    const size_t slash = configPath.find_last_of("/\\");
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
    load.config->replayPath = logPath;
    return ParseCandumpLog(*log, logPath, std::move(*load.config));
}

ConfigLoad LoadSimulatorConfig(const std::string& environmentPath, const std::string& besidePath) {
    if (!environmentPath.empty()) {
        return LoadConfigFile(environmentPath);
    }
    if (besidePath.empty() || !ReadWholeFile(besidePath)) {
        return {SimConfig{}, {}};
    }
    return LoadConfigFile(besidePath);
}

} // namespace zarnsim
