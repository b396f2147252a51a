// Shared by the simulator's native tests: a clock the test moves by hand, the
// demo's download sequence and a fetch read back by the demo's reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "control/SettingsDownload.h"
#include "monitor/OnlineDataReader.h"
#include "simulator/library/Simulator.h"

namespace zarnsim {

struct ManualClock {
    uint64_t nowNs = 1'000'000'000; // start away from 0, as a real clock would
    void AdvanceMs(uint64_t ms) { nowNs += ms * 1'000'000; }
};

// One fetch read back by the demo's reader, the buffer then released.
inline OnlineData FetchOnlineData(ZarnApiCalls<SimStatus>& sim) {
    const uint8_t* buffer = nullptr;
    uint16_t count = 0;
    OnlineData data{};
    if (sim.GetOnlineData(&buffer, &count) == SimStatus::Ok) {
        data = ReadOnlineData(buffer, kMaxOnlineDataBytes, count);
    } else {
        data.blocksTaken = 0;
    }
    sim.ReleaseOnlineData();
    return data;
}

// A simulator on a manual clock with a fixed configuration.
struct SimulatorUnderTest {
    explicit SimulatorUnderTest(SimConfig configuration = SimConfig{})
        : config(std::move(configuration)),
          sim([this] { return clock.nowNs; },
              [this] {
                  return ConfigLoad{config, {}};
              },
              nullptr, [this](const std::string& text) { said.push_back(text); }) {}

    ManualClock clock;
    SimConfig config;
    std::vector<std::string> said; // what the library said on its log
    Simulator sim;

    // Init, Open and the demo's download with the given bit-timing word and
    // observed identifiers (row i gets identifiers[i]).
    void Download(uint32_t bitTimingWord, const std::vector<uint32_t>& identifiers) {
        int32_t handle = 0;
        sim.Init("ZARN32.DLL");
        sim.Open(5, 0, 0, 0, &handle);
        DownloadSettings(sim, {3, bitTimingWord}, identifiers);
    }

    void GoOnline(uint32_t bitTimingWord, const std::vector<uint32_t>& identifiers) {
        Download(bitTimingWord, identifiers);
        sim.GoOnline();
    }

    OnlineData Fetch() { return FetchOnlineData(sim); }
};

} // namespace zarnsim
