// Input: the text of a configuration file. What the parser accepts must lie
// within the ranges the keys allow; what it refuses must say where and why.
#include "simulator/config/ConfigParser.h"

#include <cstdlib>
#include <string_view>

namespace {

using namespace zarnsim;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

size_t LineCount(std::string_view text) {
    size_t lines = 1;
    for (char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ConfigLoad load = ParseConfigText(text, "fuzz.ini");
    if (!load.config) {
        Check(load.error.file == "fuzz.ini");
        Check(load.error.line >= 1 && load.error.line <= LineCount(text));
        Check(!load.error.reason.empty());
        return 0;
    }
    const SimConfig& config = *load.config;
    Check(config.busBitRate >= 5000 && config.busBitRate <= 1000000);
    Check(config.units.size() <= kMaxControlUnits);
    for (const ControlUnit& unit : config.units) {
        Check(unit.responseId <= 0x7FF);
        Check(unit.faultCodes.size() <= 32);
    }
    Check(config.replay == !config.replayPath.empty());
    Check(config.replayFrames.empty());
    return 0;
}
