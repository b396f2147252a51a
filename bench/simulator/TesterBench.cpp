// A diagnostic tester over socketcand against the simulated units, in real
// time on loopback: the library (its interface on the PC's clock and its
// socketcand server on POSIX sockets) on the default bus at 500 kbit/s, the
// virtual nodes sending, polled every 100 ms as the demo does; the tester in
// a child process (so that this process's CPU time is the library's alone),
// a plain socketcand client that speaks ISO-TP for itself.
//
// Prints:
//  - 1,000 requests of the VIN (22 F1 90 to unit 1, answered in a first frame
//    and two consecutive frames after the tester's flow control), one after
//    the other: the answer time, from the request handed to the server to
//    the last frame of the answer read by the tester, less the bus time of
//    the exchange's five frames (1.35 ms at 500 kbit/s), as p50, p99 and max
//    (goal p99 at most 5 ms); and of that, how long the last frame took from
//    its end on the bus (its stamp) to the tester;
//  - the library's CPU share of one core while the tester asks every 10 ms,
//    and on the same bus without a tester.
//   sim_tester_bench [requests] [seconds]   (defaults 1000 and 10)
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/simulator/ProcessClocks.h"
#include "bench/simulator/RawTool.h"
#include "control/SettingsDownload.h"
#include "simulator/library/ConditionWaiter.h"
#include "simulator/library/SimulatedInterface.h"
#include "simulator/platform/Sockets.h"
#include "simulator/socketcand/server/ClientSession.h"
#include "simulator/socketcand/server/SocketcandServer.h"

namespace zarnsim {
namespace {

using namespace net;

constexpr uint32_t kWord500k = 0x49C0;
// Request, first frame, flow control and two consecutive frames, 8 bytes
// each: 135 bits at 2 us.
constexpr double kExchangeBusSeconds = 5 * 135 * 2e-6;
constexpr const char* kVinRequest = "< send 7E0 8 03 22 F1 90 CC CC CC CC >";
constexpr const char* kFlowControl = "< send 7E0 8 30 00 00 CC CC CC CC CC >";

// A frame line as the tester reads it, and when it read it.
struct HeardFrame {
    unsigned id = 0;
    double stamp = 0;      // the frame's end on the bus, Unix time
    std::string data;      // hex
    double receivedAt = 0; // Unix time
};

// The tester's connection: the raw-mode handshake, frame lines read one by one.
class TesterLink {
  public:
    bool Connect(uint16_t port) {
        m_socket = ConnectRawTool(port);
        return m_socket != kNoSocket;
    }
    ~TesterLink() {
        if (m_socket != kNoSocket) {
            CloseSocket(m_socket);
        }
    }

    void Send(const char* command) { send(m_socket, command, std::strlen(command), 0); }

    // The next frame line; false when the server ended the connection.
    bool Next(HeardFrame& frame) {
        for (;;) {
            const size_t end = m_pending.find('>');
            if (end != std::string::npos) {
                const std::string line = m_pending.substr(0, end + 1);
                m_pending.erase(0, end + 1);
                char data[32] = {};
                if (std::sscanf(line.c_str(), " < frame %x %lf %31s", &frame.id, &frame.stamp,
                                data) >= 2) {
                    frame.data = data[0] == '>' ? "" : data;
                    frame.receivedAt = m_readAt;
                    return true;
                }
                continue;
            }
            char buffer[65536];
            const ssize_t got = recv(m_socket, buffer, sizeof buffer, 0);
            if (got <= 0) {
                return false;
            }
            m_readAt = UnixSeconds();
            m_pending.append(buffer, static_cast<size_t>(got));
        }
    }

  private:
    Socket m_socket = kNoSocket;
    std::string m_pending;
    double m_readAt = 0;
};

// One VIN request and its answer: the time from the request to the answer's
// last frame read, and that frame's delivery (read against its stamp).
struct Exchange {
    bool complete = false;
    double answerSeconds = 0;
    double deliverySeconds = 0;
};

Exchange AskVin(TesterLink& link) {
    Exchange exchange;
    const double sentAt = UnixSeconds();
    link.Send(kVinRequest);
    int consecutive = 0;
    for (HeardFrame frame; link.Next(frame);) {
        if (frame.id != 0x7E8 || frame.data.empty()) {
            continue; // the virtual nodes' traffic
        }
        if (frame.data[0] == '1') {
            link.Send(kFlowControl);
        } else if (frame.data[0] == '2' && ++consecutive == 2) {
            exchange.complete = true;
            exchange.answerSeconds = frame.receivedAt - sentAt;
            exchange.deliverySeconds = frame.receivedAt - frame.stamp;
            return exchange;
        }
    }
    return exchange;
}

// What the tester's process reports through its pipe.
struct TesterReport {
    int asked = 0;
    int answered = 0;
    Spread beyondBus;
    Spread delivery;
};

// The library online with its server, polled every 100 ms until `done`
// says so; returns its CPU share while `done` was false.
class ServedLibrary {
  public:
    ServedLibrary()
        : m_server(MonotonicNs, [](const std::string&) {}),
          m_device(
              MonotonicNs,
              [] {
                  SimConfig config;
                  config.toolsServer = Endpoint{"127.0.0.1", 0};
                  return ConfigLoad{config, {}};
              },
              &m_server, [](const std::string&) {},
              std::make_unique<ConditionWaiter>(MonotonicNs)) {
        int32_t handle = 0;
        m_device.Init("ZARN32.DLL");
        if (m_device.Open(5, 0, 0, 0, &handle) != SimStatus::Ok) {
            std::fprintf(stderr, "cannot open the simulator with its server\n");
            std::exit(1);
        }
        DownloadSettings(m_device, {3, kWord500k}, {0x10A, 0x7E8});
        m_device.GoOnline();
    }
    ~ServedLibrary() {
        m_device.GoOffline(0);
        m_device.Close();
        m_device.Deinit();
    }
    uint16_t Port() const { return m_server.Port(); }

    // Polls as the demo does for `seconds`, or until readable(fd) when fd >= 0.
    double CpuShareWhilePolling(double seconds, int fd = -1) {
        const double cpuStart = ProcessCpuSeconds();
        const uint64_t wallStart = MonotonicNs();
        uint64_t nextPoll = wallStart;
        for (;;) {
            nextPoll += 100'000'000;
            std::this_thread::sleep_for(std::chrono::nanoseconds(nextPoll - MonotonicNs()));
            const uint8_t* buffer = nullptr;
            uint16_t count = 0;
            m_device.GetOnlineData(&buffer, &count);
            m_device.ReleaseOnlineData();
            const bool over = fd >= 0
                                  ? Readable(fd)
                                  : static_cast<double>(MonotonicNs() - wallStart) / 1e9 >= seconds;
            if (over) {
                break;
            }
        }
        const double wall = static_cast<double>(MonotonicNs() - wallStart) / 1e9;
        return 100.0 * (ProcessCpuSeconds() - cpuStart) / wall;
    }

  private:
    static bool Readable(int fd) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval none{};
        return select(fd + 1, &set, nullptr, nullptr, &none) > 0;
    }

    socketcand::SocketcandServer m_server;
    SimulatedInterface m_device;
};

// Runs `tester` in a child process, connected to the library and past the
// pause before a new client's first frame; the library's CPU share from the
// child's start signal to its report.
double RunWithTester(ServedLibrary& library, TesterReport& report,
                     void (*tester)(TesterLink&, TesterReport&, double), double seconds) {
    int started[2];
    int reported[2];
    if (pipe(started) != 0 || pipe(reported) != 0) {
        std::exit(1);
    }
    const uint16_t port = library.Port();
    const pid_t child = fork();
    if (child == 0) {
        TesterLink link;
        if (!link.Connect(port)) {
            _exit(1);
        }
        std::this_thread::sleep_for(
            std::chrono::nanoseconds(2 * socketcand::ClientSession::kFirstFramePauseNs));
        (void)!write(started[1], "s", 1);
        TesterReport mine;
        tester(link, mine, seconds);
        (void)!write(reported[1], &mine, sizeof mine);
        _exit(0);
    }
    char signal = 0;
    (void)!read(started[0], &signal, 1);
    const double share = library.CpuShareWhilePolling(0, reported[0]);
    (void)!read(reported[0], &report, sizeof report);
    waitpid(child, nullptr, 0);
    for (int fd : {started[0], started[1], reported[0], reported[1]}) {
        close(fd);
    }
    return share;
}

TesterReport Summarise(int asked, const std::vector<Exchange>& exchanges) {
    TesterReport report;
    report.asked = asked;
    std::vector<double> beyond;
    std::vector<double> delivery;
    for (const Exchange& e : exchanges) {
        if (e.complete) {
            ++report.answered;
            beyond.push_back(e.answerSeconds - kExchangeBusSeconds);
            delivery.push_back(e.deliverySeconds);
        }
    }
    report.beyondBus = SpreadOf(beyond);
    report.delivery = SpreadOf(delivery);
    return report;
}

int g_requests = 1000;

// The tester asking for the VIN g_requests times, one after the other.
void AskOneAfterTheOther(TesterLink& link, TesterReport& report, double) {
    std::vector<Exchange> exchanges;
    for (int i = 0; i < g_requests; ++i) {
        exchanges.push_back(AskVin(link));
    }
    report = Summarise(g_requests, exchanges);
}

// The tester asking for the VIN every 10 ms for `seconds`.
void AskEvery10Ms(TesterLink& link, TesterReport& report, double seconds) {
    std::vector<Exchange> exchanges;
    const uint64_t start = MonotonicNs();
    const uint64_t end = start + static_cast<uint64_t>(seconds * 1e9);
    for (uint64_t next = start; next < end; next += 10'000'000) {
        std::this_thread::sleep_for(
            std::chrono::nanoseconds(next > MonotonicNs() ? next - MonotonicNs() : 0));
        exchanges.push_back(AskVin(link));
    }
    report = Summarise(static_cast<int>(exchanges.size()), exchanges);
}

} // namespace
} // namespace zarnsim

int main(int argc, char** argv) {
    using namespace zarnsim;
    g_requests = argc > 1 ? std::atoi(argv[1]) : 1000;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;

    TesterReport asked;
    {
        ServedLibrary library;
        RunWithTester(library, asked, AskOneAfterTheOther, 0);
    }
    std::printf("%d VIN requests one after the other (500 kbit/s, virtual nodes): %d answered; "
                "answer time beyond the bus time of its frames (%.2f ms): p50 %.3f ms, p99 "
                "%.3f ms, max %.3f ms (goal p99 <= 5 ms)\n",
                asked.asked, asked.answered, kExchangeBusSeconds * 1e3, asked.beyondBus.p50,
                asked.beyondBus.p99, asked.beyondBus.max);
    std::printf("  of which the answer's last frame from its end on the bus to the tester: p50 "
                "%.3f ms, p99 %.3f ms, max %.3f ms\n",
                asked.delivery.p50, asked.delivery.p99, asked.delivery.max);

    TesterReport every10;
    double withTester = 0;
    {
        ServedLibrary library;
        withTester = RunWithTester(library, every10, AskEvery10Ms, seconds);
    }
    double withoutTester = 0;
    {
        ServedLibrary library;
        withoutTester = library.CpuShareWhilePolling(seconds);
    }
    std::printf("a VIN request every 10 ms for %.0f s: %d of %d answered (p99 beyond bus time "
                "%.3f ms); library CPU %.2f %% of a core (the same bus without a tester: "
                "%.2f %%)\n",
                seconds, every10.answered, every10.asked, every10.beyondBus.p99, withTester,
                withoutTester);
    return 0;
}
