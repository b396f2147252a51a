// The simulated interface on the PC's clock over real loopback sockets, as in
// the DLL: with the demo online and no call at all, the bus goes on. Tools
// hear the virtual nodes as their frames end, one tool's frame reaches
// another, and joined to a server the periodic request reaches it every
// period, its answers waiting as one buffered sequence for the next fetch.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "control/SettingsDownload.h"
#include "simulator/library/ConditionWaiter.h"
#include "simulator/library/SimulatedInterface.h"
#include "simulator/socketcand/server/SocketcandServer.h"
#include "simulator/tests/support/LoopbackServer.h"
#include "simulator/tests/support/SimTestSupport.h"

namespace zarnsim {
namespace {

uint64_t SteadyNs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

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
    EXPECT_GT(Count(heard, "< frame 10A "), 150u) << heard.substr(0, 300);
    EXPECT_EQ(Count(heard, "< frame 123 "), 1u) << "the other tool's frame";
    EXPECT_NE(heard.find(" AA55 >"), std::string::npos);
    EXPECT_EQ(Count(sender.Text(), "< frame 123 "), 0u) << "a tool does not hear itself";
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
            const size_t heard = Count(c.Heard(), "< send 101 7 FE A9 81 00 00 00 12 >");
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

} // namespace
} // namespace zarnsim
