#include "simulator/config/ConfigLoader.h"

#include <fstream>
#include <optional>
#include <sstream>

#include "simulator/config/ConfigParser.h"
#include "simulator/config/ReplayLogLoader.h"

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
