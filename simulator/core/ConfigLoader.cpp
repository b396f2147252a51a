#include "simulator/core/ConfigLoader.h"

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
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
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
    uint64_t previousNs = 0;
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
            return {std::nullopt, {fileName, lineNumber, CandumpErrorText(parse.error)}};
        }
        const uint64_t timeNs = parse.line->timeNs;
        if (frames.empty()) {
            firstNs = timeNs;
        } else if (timeNs < previousNs) {
            return {std::nullopt,
                    {fileName, lineNumber, "time stamp earlier than the line before"}};
        }
        previousNs = timeNs;
        frames.push_back(ScriptedFrame{timeNs - firstNs, parse.line->frame});
    }
    if (frames.empty()) {
        return {std::nullopt, {fileName, 0, "the log holds no frame"}};
    }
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
