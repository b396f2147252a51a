// Library B joined to library A's bus over socketcand on loopback, in real
// time: A carries a fully loaded 1 Mbit/s bus and serves it (in a child
// process), B is polled every 100 ms as the demo does and receives it through
// its client thread. A baseline run polls B on a quiet remote bus (A offline).
//
// Prints: frames A carried, frames B received (goal: all), and B's CPU share
// of one core in both runs; then B's extra share for the full bus (goal: at
// most 5 %).
//   sim_remote_bench [seconds]   (default 10)
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/simulator/FullLoadConfig.h"
#include "bench/simulator/ProcessClocks.h"
#include "simulator/library/Simulator.h"
#include "simulator/socketcand/server/ClientSession.h"
#include "simulator/socketcand/server/SocketcandServer.h"

namespace zarnsim {
namespace {

constexpr uint32_t kBitRate = 1000000;
constexpr uint32_t kBitTimingWord = 0x1440; // 1 Mbit/s

void OpenAndDownload(Simulator& sim) {
    int32_t handle = 0;
    sim.Init("ZARN32.DLL");
    if (sim.Open(5, 0, 0, 0, &handle) != SimStatus::Ok) {
        std::fprintf(stderr, "cannot open a library\n");
        std::exit(1);
    }
    sim.SetBusTiming(3, kBitTimingWord);
}

// Polls every 100 ms until endNs.
void Poll(Simulator& sim, uint64_t endNs) {
    for (uint64_t next = MonotonicNs(); next < endNs;) {
        next += 100'000'000;
        const uint64_t now = MonotonicNs();
        if (next > now) {
            std::this_thread::sleep_for(std::chrono::nanoseconds(next - now));
        }
        const uint8_t* buffer = nullptr;
        uint16_t count = 0;
        sim.GetOnlineData(&buffer, &count);
        sim.ReleaseOnlineData();
    }
}

// Library A in this (child) process: serves, waits for 'g', carries the bus
// for `seconds` (or stays offline when `quiet`), writes its frame count.
void RunA(double seconds, bool quiet, int portPipe, int goPipe, int countPipe) {
    SimConfig config = FullLoadConfig(kBitRate);
    config.toolsServer = Endpoint{"127.0.0.1", 0};
    socketcand::SocketcandServer server(MonotonicNs, [](const std::string&) {});
    Simulator sim(
        MonotonicNs,
        [&] {
            return ConfigLoad{config, {}};
        },
        &server);
    OpenAndDownload(sim);
    const uint16_t port = server.Port();
    (void)!write(portPipe, &port, sizeof port);
    char go = 0;
    (void)!read(goPipe, &go, 1);
    uint64_t frames = 0;
    if (!quiet) {
        sim.GoOnline();
        Poll(sim, MonotonicNs() + static_cast<uint64_t>(seconds * 1e9));
        sim.GoOffline(0);
        frames = sim.GetFigures().framesSeen;
    } else {
        std::this_thread::sleep_for(std::chrono::nanoseconds(static_cast<uint64_t>(seconds * 1e9)));
    }
    std::this_thread::sleep_for(std::chrono::seconds(1)); // the last frames drain
    (void)!write(countPipe, &frames, sizeof frames);
    char done = 0;
    (void)!read(goPipe, &done, 1); // B has counted
    sim.Close();
}

struct Run {
    double seconds = 0;
    double cpuSharePercent = 0;
    uint64_t carried = 0;
    uint64_t received = 0;
};

Run RunFor(double seconds, bool quiet) {
    int portPipe[2];
    int goPipe[2];
    int countPipe[2];
    if (pipe(portPipe) != 0 || pipe(goPipe) != 0 || pipe(countPipe) != 0) {
        std::exit(1);
    }
    const pid_t child = fork();
    if (child == 0) {
        RunA(seconds, quiet, portPipe[1], goPipe[0], countPipe[1]);
        _exit(0);
    }
    uint16_t port = 0;
    (void)!read(portPipe[0], &port, sizeof port);

    SimConfig config;
    config.joinedServer = Endpoint{"127.0.0.1", port};
    config.joinedBusName = "zarn0";
    config.busBitRate = kBitRate;
    Simulator sim(
        MonotonicNs,
        [&] {
            return ConfigLoad{config, {}};
        },
        nullptr, [](const std::string& s) { std::fprintf(stderr, "%s\n", s.c_str()); });
    OpenAndDownload(sim);
    sim.GoOnline();
    // Past the server's pause before a client's first frame.
    std::this_thread::sleep_for(
        std::chrono::nanoseconds(2 * socketcand::ClientSession::kFirstFramePauseNs));

    const double cpuStart = ProcessCpuSeconds();
    const uint64_t wallStart = MonotonicNs();
    (void)!write(goPipe[1], "g", 1);
    Poll(sim, wallStart + static_cast<uint64_t>(seconds * 1e9));
    Run run;
    run.seconds = static_cast<double>(MonotonicNs() - wallStart) / 1e9;
    run.cpuSharePercent = 100.0 * (ProcessCpuSeconds() - cpuStart) / run.seconds;
    (void)!read(countPipe[0], &run.carried, sizeof run.carried);
    Poll(sim, MonotonicNs() + 1'000'000'000); // what was still on its way
    sim.GoOffline(0);
    run.received = sim.GetFigures().framesSeen;
    (void)!write(goPipe[1], "d", 1);
    waitpid(child, nullptr, 0);
    sim.Close();
    sim.Deinit();
    for (int* p : {portPipe, goPipe, countPipe}) {
        close(p[0]);
        close(p[1]);
    }
    return run;
}

} // namespace
} // namespace zarnsim

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const zarnsim::Run quiet = zarnsim::RunFor(seconds, true);
    std::printf("quiet remote bus: B's CPU %.2f %% of a core\n", quiet.cpuSharePercent);
    const zarnsim::Run full = zarnsim::RunFor(seconds, false);
    std::printf("full remote bus: A carried %.0f frames/s (%llu), B received %llu (%.4f %%), "
                "B's CPU %.2f %% of a core\n",
                static_cast<double>(full.carried) / full.seconds,
                static_cast<unsigned long long>(full.carried),
                static_cast<unsigned long long>(full.received),
                full.carried == 0 ? 0.0
                                  : 100.0 * static_cast<double>(full.received) /
                                        static_cast<double>(full.carried),
                full.cpuSharePercent);
    std::printf("B's extra CPU for the full bus: %.2f %% of a core (goal <= 5 %%)\n",
                full.cpuSharePercent - quiet.cpuSharePercent);
    return 0;
}
