// The socketcand server streaming a fully loaded 1 Mbit/s bus to 4 reading
// clients on loopback, in real time: the simulator is polled every 100 ms as
// the demo does, the server runs on its own thread, and the clients read in a
// child process, so that this process's CPU time is the library's alone.
// The same run without clients gives the baseline.
//
// Prints, per run: bus frames per second, frames delivered per second to all
// clients, frames lost by any client (goal 0: every client gets every frame
// the bus carried), and the library's CPU share of one core; then the extra
// share the clients cost (goal: at most 5 %).
//   sim_socketcand_bench [seconds]   (default 10)
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/simulator/FullLoadConfig.h"
#include "bench/simulator/ProcessClocks.h"
#include "simulator/library/Simulator.h"
#include "simulator/socketcand/server/ClientSession.h"
#include "simulator/socketcand/server/SocketcandServer.h"
#include "simulator/platform/Sockets.h"
#include "zarnapi/StdIdentifier.h"

namespace zarnsim {
namespace {

using namespace net;

constexpr int kClients = 4;
constexpr uint32_t kBitRate = 1000000;
constexpr uint32_t kBitTimingWord = 0x1440; // 1 Mbit/s

// The full load of FullLoadConfig.h, served over socketcand on a free port.
SimConfig FullLoadWithSocketcand() {
    SimConfig config = FullLoadConfig(kBitRate);
    config.toolsServer = Endpoint{"127.0.0.1", 0};
    return config;
}

// One reading client: the raw-mode handshake, then every '>' until the
// server ends the connection is one frame.
uint64_t ReadFrames(uint16_t port, int readyPipe) {
    const Socket s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return 0;
    }
    char buffer[65536];
    const char* commands[] = {"< open zarn0 >", "< rawmode >"};
    recv(s, buffer, sizeof buffer, 0); // < hi >
    for (const char* command : commands) {
        send(s, command, std::char_traits<char>::length(command), 0);
        recv(s, buffer, sizeof buffer, 0); // < ok >
    }
    const char ready = 'r';
    (void)!write(readyPipe, &ready, 1);
    uint64_t frames = 0;
    for (;;) {
        const ssize_t got = recv(s, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        for (ssize_t i = 0; i < got; ++i) {
            frames += buffer[i] == '>' ? 1 : 0;
        }
    }
    close(s);
    return frames;
}

struct Run {
    double seconds = 0;
    double cpuSharePercent = 0;
    uint64_t busFrames = 0;
    std::vector<uint64_t> received;
};

Run RunFor(double seconds, int clients) {
    const SimConfig config = FullLoadWithSocketcand();
    socketcand::SocketcandServer server(MonotonicNs, [](const std::string&) {});
    Simulator sim(
        MonotonicNs,
        [&] {
            return ConfigLoad{config, {}};
        },
        &server);
    int32_t handle = 0;
    sim.Init("ZARN32.DLL");
    if (sim.Open(5, 0, 0, 0, &handle) != SimStatus::Ok) {
        std::fprintf(stderr, "cannot open the simulator with its server\n");
        std::exit(1);
    }
    sim.SetBusTiming(3, kBitTimingWord);
    for (uint8_t row = 0; row < 20; ++row) {
        sim.AddObservedFrame(0, &row, EncodeStdIdentifier(0x100u + row * 3u), 0, 0, 0);
    }

    // The clients, each reporting its count through the pipe when it ends.
    int readyPipe[2];
    int countPipe[2];
    if (pipe(readyPipe) != 0 || pipe(countPipe) != 0) {
        std::exit(1);
    }
    pid_t child = -1;
    if (clients > 0) {
        child = fork();
        if (child == 0) {
            std::vector<std::thread> readers;
            std::vector<uint64_t> counts(static_cast<size_t>(clients));
            for (int i = 0; i < clients; ++i) {
                readers.emplace_back(
                    [&, i] { counts[i] = ReadFrames(server.Port(), readyPipe[1]); });
            }
            for (std::thread& reader : readers) {
                reader.join();
            }
            (void)!write(countPipe[1], counts.data(), counts.size() * sizeof(uint64_t));
            _exit(0);
        }
        for (int i = 0; i < clients; ++i) {
            char ready = 0;
            (void)!read(readyPipe[0], &ready, 1);
        }
        // Past the pause before a client's first frame.
        std::this_thread::sleep_for(
            std::chrono::nanoseconds(2 * socketcand::ClientSession::kFirstFramePauseNs));
    }

    sim.GoOnline();
    const double cpuStart = ProcessCpuSeconds();
    const uint64_t wallStart = MonotonicNs();
    const uint64_t wallEnd = wallStart + static_cast<uint64_t>(seconds * 1e9);
    uint64_t nextPoll = wallStart;
    while (nextPoll < wallEnd) {
        nextPoll += 100'000'000;
        std::this_thread::sleep_for(std::chrono::nanoseconds(nextPoll - MonotonicNs()));
        const uint8_t* buffer = nullptr;
        uint16_t count = 0;
        sim.GetOnlineData(&buffer, &count);
        sim.ReleaseOnlineData();
    }
    Run run;
    run.seconds = static_cast<double>(MonotonicNs() - wallStart) / 1e9;
    run.cpuSharePercent = 100.0 * (ProcessCpuSeconds() - cpuStart) / run.seconds;
    sim.GoOffline(0);
    run.busFrames = sim.GetFigures().framesSeen;
    std::this_thread::sleep_for(std::chrono::seconds(1)); // the last frames drain
    sim.Close();
    if (child > 0) {
        run.received.resize(static_cast<size_t>(clients));
        (void)!read(countPipe[0], run.received.data(), run.received.size() * sizeof(uint64_t));
        waitpid(child, nullptr, 0);
    }
    close(readyPipe[0]);
    close(readyPipe[1]);
    close(countPipe[0]);
    close(countPipe[1]);
    sim.Deinit();
    return run;
}

} // namespace
} // namespace zarnsim

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const zarnsim::Run quiet = zarnsim::RunFor(seconds, 0);
    std::printf("without clients: %.0f bus frames/s, library CPU %.2f %% of a core\n",
                static_cast<double>(quiet.busFrames) / quiet.seconds, quiet.cpuSharePercent);
    const zarnsim::Run served = zarnsim::RunFor(seconds, zarnsim::kClients);
    uint64_t delivered = 0;
    uint64_t lost = 0;
    for (uint64_t received : served.received) {
        delivered += received;
        lost += received < served.busFrames ? served.busFrames - received : 0;
    }
    std::printf("with %d clients: %.0f bus frames/s, %.0f frames/s delivered, "
                "frames lost by the clients: %llu, library CPU %.2f %% of a core\n",
                zarnsim::kClients, static_cast<double>(served.busFrames) / served.seconds,
                static_cast<double>(delivered) / served.seconds,
                static_cast<unsigned long long>(lost), served.cpuSharePercent);
    std::printf("extra CPU for the clients: %.2f %% of a core (goal <= 5 %%)\n",
                served.cpuSharePercent - quiet.cpuSharePercent);
    return 0;
}
