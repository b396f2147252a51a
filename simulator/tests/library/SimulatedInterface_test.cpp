// The simulated interface on the PC's clock over real loopback sockets, as in
// the DLL: with the demo online and no call at all, the bus goes on. Tools
// hear the virtual nodes as their frames end, one tool's frame reaches
// another, and joined to a server the periodic request reaches it every
// period, its answers waiting as one buffered sequence for the next fetch.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "control/SettingsDownload.h"
#include "simulator/library/ConditionWaiter.h"
#include "simulator/library/SimulatedInterface.h"
#include "simulator/socketcand/server/ClientSession.h"
#include "simulator/socketcand/server/SocketcandServer.h"
#include "simulator/tests/support/LoopbackServer.h"
#include "simulator/tests/support/RealTime.h"
#include "simulator/tests/support/SimTestSupport.h"
#include "simulator/tests/support/TextCount.h"

namespace zarnsim {
namespace {

using test::SteadyNs;

struct Device {
    SimConfig config;
    socketcand::SocketcandServer server{SteadyNs, [](const std::string&) {}};
    SimulatedInterface device{SteadyNs,
                              [this] {
                                  return ConfigLoad{config, {}};
                              },
                              &server, [](const std::string&) {},
                              std::make_unique<ConditionWaiter>(SteadyNs)};

    void Online() {
        int32_t handle = 0;
        ASSERT_EQ(device.Init("ZARN32.DLL"), SimStatus::Ok);
        ASSERT_EQ(device.Open(5, 0, 0, 0, &handle), SimStatus::Ok);
        DownloadSettings(device, {3, 0x49C0}, {0x541, 0x123});
        ASSERT_EQ(device.GoOnline(), SimStatus::Ok);
    }
    ~Device() {
        device.GoOffline(0);
        device.Close();
    }
};

TEST(SimulatedInterface, ToolsHearTheBusAndEachOtherWithoutACall) {
    Device d;
    d.config.toolsServer = Endpoint{"127.0.0.1", 0};
    d.Online();
    test::ToolClient listener(d.server.Port());
    test::ToolClient sender(d.server.Port());
    ASSERT_TRUE(listener.Connected() && sender.Connected());
    listener.Send("< open zarn0 >< rawmode >");
    sender.Send("< open zarn0 >< rawmode >");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    sender.Send("< send 123 2 AA 55 >");
    std::this_thread::sleep_for(std::chrono::milliseconds(1800)); // no call for 2 s

    const std::string heard = listener.Text();
    // The virtual nodes' 10A every 10 ms, from 100 ms after raw mode.
    EXPECT_GT(test::Occurrences(heard, "< frame 10A "), 150u) << heard.substr(0, 300);
    EXPECT_EQ(test::Occurrences(heard, "< frame 123 "), 1u) << "the other tool's frame";
    EXPECT_NE(heard.find(" AA55 >"), std::string::npos);
    EXPECT_EQ(test::Occurrences(sender.Text(), "< frame 123 "), 0u)
        << "a tool does not hear itself";
}

TEST(SimulatedInterface, ThePeriodicRequestReachesAJoinedServerWithoutACall) {
    std::atomic<size_t> requests{0};
    test::ScriptedServer server([&](test::ScriptedConnection& c, int) {
        if (!c.Handshake()) {
            return;
        }
        // Each request answered by a control unit on the bus, for 9 s.
        size_t answered = 0;
        for (int i = 0; i < 90 && c.Listen(100); ++i) {
            const size_t heard =
                test::Occurrences(c.Heard(), "< send 101 7 FE A9 81 00 00 00 12 >");
            for (; answered < heard; ++answered) {
                c.Send("< frame 541 0.0 810301002F >< frame 541 0.0 81000000FF >");
            }
            requests = heard;
        }
    });
    Device d;
    d.config.joinedServer = Endpoint{"127.0.0.1", server.Port()};
    d.config.virtualNodes = false;
    d.Online();
    ASSERT_EQ(d.device.DefineRequest(0x101, 0xFE, 0xA9, 0), SimStatus::Ok);
    ASSERT_EQ(d.device.DefineRequestData(0x101, 0xFE, 0x81, 0, 0, 0, 0x12), SimStatus::Ok);
    ASSERT_EQ(d.device.SetPeriodicRequest(1, 2000), SimStatus::Ok);
    std::this_thread::sleep_for(std::chrono::milliseconds(7000)); // no call for 7 s

    EXPECT_GE(requests.load(), 3u);
    // The cycles wait in the trace for the next fetch: the first one whole.
    const OnlineData data = FetchOnlineData(d.device);
    ASSERT_TRUE(data.trace);
    EXPECT_EQ(data.trace->mode, TraceMode::Buffered);
    ASSERT_EQ(data.trace->recordsRead, 3u);
    EXPECT_EQ(IdentifierOf(data.trace->records[0]), 0x101u);
    EXPECT_EQ(IdentifierOf(data.trace->records[1]), 0x541u);
}

uint64_t UnixNs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
}

TEST(SimulatedInterface, TheFirstListenerHearsNoFrameFromBeforeItAndLiveFramesAtOnce) {
    Device d;
    d.config.toolsServer = Endpoint{"127.0.0.1", 0};
    d.Online();
    // Nobody listens: the bus's thread sleeps up to a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    test::ToolClient tool(d.server.Port());
    ASSERT_TRUE(tool.Connected());
    const uint64_t rawNs = UnixNs();
    tool.Send("< open zarn0 >< rawmode >");
    // Each frame line with the time it came, looked for every millisecond.
    struct Heard {
        uint64_t stampNs;
        uint64_t cameNs;
    };
    std::vector<Heard> heard;
    size_t readTo = 0;
    for (const uint64_t endNs = UnixNs() + 1'200'000'000; UnixNs() < endNs;) {
        const std::string& text = tool.Text();
        const uint64_t cameNs = UnixNs();
        for (size_t at = text.find("< frame ", readTo); at != std::string::npos;
             at = text.find("< frame ", readTo)) {
            const size_t end = text.find('>', at);
            if (end == std::string::npos) {
                break;
            }
            // "< frame 10A 1700000000.123456 DATA >"
            const size_t stampAt = text.find(' ', at + 8) + 1;
            const uint64_t seconds = std::stoull(text.substr(stampAt, text.find('.', stampAt)));
            const uint64_t micros = std::stoull(text.substr(text.find('.', stampAt) + 1, 6));
            heard.push_back({seconds * 1'000'000'000 + micros * 1000, cameNs});
            readTo = end;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(heard.size(), 10u);
    const auto stale = std::count_if(heard.begin(), heard.end(), [&](const Heard& frame) {
        return frame.stampNs + 1'000'000 < rawNs;
    });
    EXPECT_EQ(stale, 0) << "frames that ended before raw mode";
    // Frames that ended in the pause after raw mode wait for its end; the
    // first one after it comes at once.
    const uint64_t liveNs = rawNs + socketcand::ClientSession::kFirstFramePauseNs + 10'000'000;
    const auto live = std::find_if(heard.begin(), heard.end(),
                                   [&](const Heard& frame) { return frame.stampNs >= liveNs; });
    ASSERT_NE(live, heard.end());
    EXPECT_LE(live->cameNs - live->stampNs, 20'000'000u);
}

} // namespace
} // namespace zarnsim
