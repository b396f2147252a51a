// The simulator carrying a bus loaded to its physical limit, polled every
// 100 ms as the demo does, with 20 observed rows and the periodic request on.
// Simulated time runs on a manual clock, so each iteration stands for 100 ms
// of real time: the CPU time it takes over 100 ms is the share of one core
// the simulator needs to keep up.
//
// Counters: bus_frames_per_s (frames the bus carried per simulated second),
// bus_load_percent, cpu_share_percent (goal: at most 5 % at 1 Mbit/s).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <vector>

#include "zarnapi/StdIdentifier.h"
#include "bench/simulator/FullLoadConfig.h"
#include "simulator/library/Simulator.h"

namespace zarnsim {
namespace {

constexpr uint64_t kPollNs = 100'000'000;

// Process CPU time since cpuStart as a share of the simulated time it covered.
double CpuSharePercent(std::clock_t cpuStart, double simulatedSeconds) {
    const double cpuSeconds =
        static_cast<double>(std::clock() - cpuStart) / static_cast<double>(CLOCKS_PER_SEC);
    return 100.0 * cpuSeconds / simulatedSeconds;
}

struct RateCase {
    uint32_t bitRate;
    uint32_t bitTimingWord;
};

// Fetches and releases one buffer every 100 ms of simulated time for as long
// as the benchmark runs, as the demo's poll does. Returns the simulated
// seconds and records the share of one core that carrying them took.
double PollAsTheDemoDoes(benchmark::State& state, Simulator& sim, uint64_t& nowNs) {
    uint64_t polls = 0;
    const std::clock_t cpuStart = std::clock();
    for (auto _ : state) {
        nowNs += kPollNs;
        const uint8_t* buffer = nullptr;
        uint16_t count = 0;
        sim.GetOnlineData(&buffer, &count);
        benchmark::DoNotOptimize(buffer);
        sim.ReleaseOnlineData();
        ++polls;
    }
    const double simulatedSeconds = static_cast<double>(polls) * 0.1;
    state.counters["cpu_share_percent"] = CpuSharePercent(cpuStart, simulatedSeconds);
    return simulatedSeconds;
}

void FullBus(benchmark::State& state) {
    const RateCase rate{static_cast<uint32_t>(state.range(0)),
                        static_cast<uint32_t>(state.range(1))};
    uint64_t nowNs = 1'000'000'000;
    const SimConfig config = FullLoadConfig(rate.bitRate);
    Simulator sim([&] { return nowNs; }, [&] { return ConfigLoad{config, {}}; });
    int32_t handle = 0;
    sim.Init("ZARN32.DLL");
    sim.Open(5, 0, 0, 0, &handle);
    sim.SetBusTiming(3, rate.bitTimingWord);
    for (uint8_t row = 0; row < 20; ++row) {
        sim.AddObservedFrame(0, &row, EncodeStdIdentifier(0x100u + row * 3u), 0, 0, 0);
    }
    sim.GoOnline();
    sim.DefineRequest(0x101, 0xFE, 0xA9, 1);
    sim.DefineRequestData(0x101, 0xFE, 0x81, 0, 0, 0, 0x12);
    sim.SetPeriodicRequest(1, 2000);

    const double simulatedSeconds = PollAsTheDemoDoes(state, sim, nowNs);
    const Simulator::Figures figures = sim.GetFigures();
    state.counters["bus_frames_per_s"] = static_cast<double>(figures.framesSeen) / simulatedSeconds;
    state.counters["bus_load_percent"] =
        100.0 * static_cast<double>(figures.busBusyNs) / (simulatedSeconds * 1e9);
}

BENCHMARK(FullBus)
    ->Args({1000000, 0x1440})
    ->Args({500000, 0x49C0})
    ->Args({125000, 0x49C3})
    ->ArgNames({"bit_rate", "word"})
    ->Unit(benchmark::kMicrosecond);

// The default virtual vehicle at 500 kbit/s, as the demo sees it.
void VirtualVehicle(benchmark::State& state) {
    uint64_t nowNs = 1'000'000'000;
    Simulator sim([&] { return nowNs; }, [] { return ConfigLoad{SimConfig{}, {}}; });
    int32_t handle = 0;
    sim.Init("ZARN32.DLL");
    sim.Open(5, 0, 0, 0, &handle);
    sim.SetBusTiming(3, 0x49C0);
    const uint32_t identifiers[] = {0x10A, 0x200, 0x300};
    for (uint8_t row = 0; row < 3; ++row) {
        sim.AddObservedFrame(0, &row, EncodeStdIdentifier(identifiers[row]), 0, 0, 0);
    }
    sim.GoOnline();
    const double simulatedSeconds = PollAsTheDemoDoes(state, sim, nowNs);
    state.counters["bus_frames_per_s"] =
        static_cast<double>(sim.GetFigures().framesSeen) / simulatedSeconds;
}

BENCHMARK(VirtualVehicle)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace zarnsim

BENCHMARK_MAIN();
