// Input: the text of a configuration file. What the parser accepts must lie
// within the ranges the keys allow, with the simulated units' identifiers
// apart; what it refuses must say where and why.
#include "simulator/config/ConfigParser.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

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
    std::vector<uint32_t> unitIds = {config.udsFunctionalId};
    for (const ControlUnit& unit : config.units) {
        Check(unit.responseId <= 0x7FF);
        Check(unit.faultCodes.size() <= 32);
        Check(unit.udsRequestId <= 0x7FF && unit.udsResponseId <= 0x7FF);
        Check(unit.responsePendingMs <= 30000);
        unitIds.push_back(unit.udsRequestId);
        unitIds.push_back(unit.udsResponseId);
    }
    Check(config.udsFunctionalId <= 0x7FF);
    Check(config.isoTpStMinMs <= 127);
    Check(config.vin.size() == kVinLength);
    for (char c : config.vin) {
        Check(c >= 0x20 && c <= 0x7E);
    }
    // On the simulated bus a frame on a unit's identifier is that unit's alone.
    if (!config.joinedServer && !config.slcanPort) {
        for (const ControlUnit& unit : config.units) {
            unitIds.push_back(unit.responseId);
        }
        std::sort(unitIds.begin(), unitIds.end());
        const size_t distinct =
            static_cast<size_t>(std::unique(unitIds.begin(), unitIds.end()) - unitIds.begin());
        // Only the periodic answers' identifiers may be shared among units.
        std::vector<uint32_t> periodic;
        for (const ControlUnit& unit : config.units) {
            periodic.push_back(unit.responseId);
        }
        std::sort(periodic.begin(), periodic.end());
        const size_t periodicShared =
            static_cast<size_t>(periodic.end() - std::unique(periodic.begin(), periodic.end()));
        Check(distinct + periodicShared == 1 + 3 * config.units.size());
    }
    Check(config.replay == !config.replayPath.empty());
    Check(config.replayFrames.empty());
    return 0;
}
