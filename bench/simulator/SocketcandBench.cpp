// The library's socketcand server with the bus on its own clock, in real
// time on loopback: a fully loaded 1 Mbit/s bus (FullLoadConfig.h) and the
// periodic request every 100 ms, served to 4 reading clients in a child
// process (so that this process's CPU time is the library's alone), the
// library polled every 100 ms as the demo does. Then the same bus without
// clients, and the default bus (the virtual nodes at 500 kbit/s) without
// clients and without polls.
//
// Prints, per run: bus frames per second, frames lost by any client (goal
// 0), the library's CPU share of one core (goals: at most 3 % with 4
// clients, at most 0.5 % at the default bus without clients); with clients,
// each frame's lag (the client's receipt against the frame's end on the bus,
// both Unix time) and how late each periodic request reached a client against
// its due time, as p50, p99 and max (goals: p99 at most 2 ms each).
//   sim_socketcand_bench [seconds]   (default 10)
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/simulator/FullLoadConfig.h"
#include "bench/simulator/ProcessClocks.h"
#include "bench/simulator/RawTool.h"
#include "simulator/library/ConditionWaiter.h"
#include "simulator/library/SimulatedInterface.h"
#include "simulator/platform/Sockets.h"
#include "simulator/socketcand/server/ClientSession.h"
#include "simulator/socketcand/server/SocketcandServer.h"
#include "zarnapi/StdIdentifier.h"

namespace zarnsim {
namespace {

using namespace net;

constexpr int kClients = 4;
constexpr uint32_t kRequestPeriodMs = 100;
// Above the full load's 100 to 17F in priority, as a diagnostic request would
// be set up on a loaded bus: its lateness is the library's, not the bus's.
constexpr int32_t kRequestId = 0x0F0;
constexpr const char* kRequestIdText = "0F0";

// What one reading client saw: its frames, each frame's lag, the receipt of
// each periodic request.
struct Reading {
    uint64_t frames = 0;
    std::vector<double> lags;
    std::vector<double> requestReceipts;
};

// One reading client: the raw-mode handshake, then every frame line until the
// server ends the connection, its time against the moment it was read.
Reading ReadFrames(uint16_t port, int readyPipe) {
    Reading reading;
    const Socket s = ConnectRawTool(port);
    if (s == kNoSocket) {
        return reading;
    }
    char buffer[65536];
    const char ready = 'r';
    (void)!write(readyPipe, &ready, 1);
    std::string pending;
    for (;;) {
        const ssize_t got = recv(s, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        const double receivedAt = UnixSeconds();
        pending.append(buffer, static_cast<size_t>(got));
        size_t start = 0;
        for (size_t end; (end = pending.find('>', start)) != std::string::npos; start = end + 1) {
            // "< frame 123 1765712345.678901 AA55 >"
            char id[16] = {};
            double seconds = 0;
            const size_t open = pending.find('<', start);
            if (open < end &&
                std::sscanf(pending.c_str() + open, "< frame %15s %lf", id, &seconds) == 2) {
                ++reading.frames;
                reading.lags.push_back(receivedAt - seconds);
                if (std::strcmp(id, kRequestIdText) == 0) {
                    reading.requestReceipts.push_back(receivedAt);
                }
            }
        }
        pending.erase(0, start);
    }
    close(s);
    return reading;
}

// What the child hands back: per client its frames, then the spreads.
struct ClientsReport {
    uint64_t frames[kClients] = {};
    Spread lag;
    Spread lateness;
};

struct Run {
    double seconds = 0;
    double cpuSharePercent = 0;
    uint64_t busFrames = 0;
    ClientsReport clients;
};

struct RunSetup {
    SimConfig config;
    uint32_t bitTimingWord;
    int clients;
    bool polls;
    bool request;
};

Run RunFor(double seconds, const RunSetup& setup) {
    SimConfig config = setup.config;
    config.toolsServer = Endpoint{"127.0.0.1", 0};
    socketcand::SocketcandServer server(MonotonicNs, [](const std::string&) {});
    SimulatedInterface device(
        MonotonicNs,
        [&] {
            return ConfigLoad{config, {}};
        },
        &server, [](const std::string&) {}, std::make_unique<ConditionWaiter>(MonotonicNs));
    int32_t handle = 0;
    device.Init("ZARN32.DLL");
    if (device.Open(5, 0, 0, 0, &handle) != SimStatus::Ok) {
        std::fprintf(stderr, "cannot open the simulator with its server\n");
        std::exit(1);
    }
    device.SetBusTiming(3, setup.bitTimingWord);
    for (uint8_t row = 0; row < 20; ++row) {
        device.AddObservedFrame(0, &row, EncodeStdIdentifier(0x100u + row * 3u), 0, 0, 0);
    }

    // The clients, reporting through the pipe when the server has ended them.
    int readyPipe[2];
    int reportPipe[2];
    if (pipe(readyPipe) != 0 || pipe(reportPipe) != 0) {
        std::exit(1);
    }
    double requestOnAt = 0;
    pid_t child = -1;
    if (setup.clients > 0) {
        child = fork();
        if (child == 0) {
            std::vector<std::thread> readers;
            std::vector<Reading> readings(static_cast<size_t>(setup.clients));
            for (int i = 0; i < setup.clients; ++i) {
                readers.emplace_back(
                    [&, i] { readings[i] = ReadFrames(server.Port(), readyPipe[1]); });
            }
            for (std::thread& reader : readers) {
                reader.join();
            }
            double onAt = 0;
            (void)!read(readyPipe[0], &onAt, sizeof onAt);
            ClientsReport report;
            std::vector<double> lags;
            std::vector<double> lateness;
            for (int i = 0; i < setup.clients; ++i) {
                report.frames[i] = readings[i].frames;
                lags.insert(lags.end(), readings[i].lags.begin(), readings[i].lags.end());
                for (const double receipt : readings[i].requestReceipts) {
                    const double period = kRequestPeriodMs / 1e3;
                    const double due =
                        onAt +
                        period * static_cast<double>(static_cast<long>((receipt - onAt) / period));
                    lateness.push_back(receipt - due);
                }
            }
            report.lag = SpreadOf(std::move(lags));
            report.lateness = SpreadOf(std::move(lateness));
            (void)!write(reportPipe[1], &report, sizeof report);
            _exit(0);
        }
        for (int i = 0; i < setup.clients; ++i) {
            char ready = 0;
            (void)!read(readyPipe[0], &ready, 1);
        }
        // Past the pause before a client's first frame.
        std::this_thread::sleep_for(
            std::chrono::nanoseconds(2 * socketcand::ClientSession::kFirstFramePauseNs));
    }

    device.GoOnline();
    if (setup.request) {
        device.DefineRequest(kRequestId, 0xFE, 0xA9, 0);
        device.DefineRequestData(kRequestId, 0xFE, 0x81, 0, 0, 0, 0x12);
        requestOnAt = UnixSeconds();
        device.SetPeriodicRequest(1, kRequestPeriodMs);
    }
    const double cpuStart = ProcessCpuSeconds();
    const uint64_t wallStart = MonotonicNs();
    const uint64_t wallEnd = wallStart + static_cast<uint64_t>(seconds * 1e9);
    uint64_t nextPoll = wallStart;
    while (nextPoll < wallEnd) {
        nextPoll += 100'000'000;
        std::this_thread::sleep_for(std::chrono::nanoseconds(nextPoll - MonotonicNs()));
        if (setup.polls) {
            const uint8_t* buffer = nullptr;
            uint16_t count = 0;
            device.GetOnlineData(&buffer, &count);
            device.ReleaseOnlineData();
        }
    }
    Run run;
    run.seconds = static_cast<double>(MonotonicNs() - wallStart) / 1e9;
    run.cpuSharePercent = 100.0 * (ProcessCpuSeconds() - cpuStart) / run.seconds;
    device.GoOffline(0);
    run.busFrames = device.GetFigures().framesSeen;
    std::this_thread::sleep_for(std::chrono::seconds(1)); // the last frames drain
    device.Close();
    if (child > 0) {
        (void)!write(readyPipe[1], &requestOnAt, sizeof requestOnAt);
        (void)!read(reportPipe[0], &run.clients, sizeof run.clients);
        waitpid(child, nullptr, 0);
    }
    close(readyPipe[0]);
    close(readyPipe[1]);
    close(reportPipe[0]);
    close(reportPipe[1]);
    device.Deinit();
    return run;
}

} // namespace
} // namespace zarnsim

int main(int argc, char** argv) {
    using namespace zarnsim;
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const RunSetup full{FullLoadConfig(1000000), 0x1440, kClients, true, true};
    const Run served = RunFor(seconds, full);
    uint64_t lost = 0;
    for (int i = 0; i < kClients; ++i) {
        const uint64_t received = served.clients.frames[i];
        lost += received < served.busFrames ? served.busFrames - received : 0;
    }
    std::printf("1 Mbit/s full, %d clients: %.0f bus frames/s, frames lost by the clients: %llu "
                "(goal 0), library CPU %.2f %% of a core (goal <= 3 %%)\n",
                kClients, static_cast<double>(served.busFrames) / served.seconds,
                static_cast<unsigned long long>(lost), served.cpuSharePercent);
    std::printf("  lag of a frame at a client: p50 %.3f ms, p99 %.3f ms, max %.3f ms (goal p99 "
                "<= 2 ms)\n",
                served.clients.lag.p50, served.clients.lag.p99, served.clients.lag.max);
    std::printf("  periodic request at a client after its due time: p50 %.3f ms, p99 %.3f ms, "
                "max %.3f ms (goal p99 <= 2 ms)\n",
                served.clients.lateness.p50, served.clients.lateness.p99,
                served.clients.lateness.max);

    RunSetup quietFull = full;
    quietFull.clients = 0;
    const Run quiet = RunFor(seconds, quietFull);
    std::printf("1 Mbit/s full, no clients: %.0f bus frames/s, library CPU %.2f %% of a core\n",
                static_cast<double>(quiet.busFrames) / quiet.seconds, quiet.cpuSharePercent);

    const RunSetup idle{SimConfig{}, 0x49C0, 0, false, false};
    const Run standing = RunFor(seconds, idle);
    std::printf("default bus (500 kbit/s, virtual nodes), no clients, no polls: %.0f bus "
                "frames/s, library CPU %.2f %% of a core (goal <= 0.5 %%)\n",
                static_cast<double>(standing.busFrames) / standing.seconds,
                standing.cpuSharePercent);
    return 0;
}
