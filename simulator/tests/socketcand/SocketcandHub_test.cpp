// The server's hub: the bus's frames go to every raw-mode tool but their sender.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/bus/ToolsExchange.h"
#include "simulator/socketcand/server/SocketcandHub.h"

namespace zarnsim::socketcand {
namespace {

TEST(SocketcandHub, FramesGoToEveryRawClientButTheirSender) {
    ToolsExchange exchange;
    std::vector<std::string> log;
    SocketcandHub hub("zarn0", exchange, [&](const std::string& text) { log.push_back(text); });
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < SocketcandHub::kMaxClients; ++i) {
        ids.push_back(hub.Connect());
    }
    EXPECT_EQ(hub.Connect(), 0u) << "one too many";
    EXPECT_FALSE(exchange.Listening());
    hub.Received(ids[0], "< open zarn0 >< rawmode >", 0);
    hub.Received(ids[1], "< open zarn0 >< rawmode >", 0);
    hub.Received(ids[2], "< open zarn0 >", 0); // not in raw mode: no frames
    EXPECT_TRUE(exchange.Listening());

    TimedFrame node{};
    node.frame.id = 0x10A;
    TimedFrame fromFirst{};
    fromFirst.frame.id = 0x7AB;
    // Each line carries the frame's Unix time, not the bus's own count.
    node.endNs = 5'000'000;
    fromFirst.endNs = 6'000'000;
    exchange.Publish(node, 0, 1'700'000'000'005'000'000);
    exchange.Publish(fromFirst, ids[0], 1'700'000'000'006'000'000);
    hub.DeliverPublished();

    const uint64_t later = ClientSession::kFirstFramePauseNs;
    auto framesOf = [&](uint32_t id) {
        std::string all;
        std::string out;
        while (hub.NextWrite(id, later, out)) {
            if (out.find("frame") != std::string::npos) {
                all += out;
            }
        }
        return all;
    };
    EXPECT_EQ(framesOf(ids[0]), " < frame 10A 1700000000.005000  >");
    EXPECT_EQ(framesOf(ids[1]),
              " < frame 10A 1700000000.005000  > < frame 7AB 1700000000.006000  >");
    EXPECT_EQ(framesOf(ids[2]), "");

    hub.Disconnected(ids[0]);
    hub.Disconnected(ids[1]);
    EXPECT_FALSE(exchange.Listening());
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "socketcand client 1 left: 1 frames queued, 0 lost as it did not read in "
                      "time");
    EXPECT_NE(hub.Connect(), 0u) << "room again";
}

TEST(SocketcandHub, TheFirstListenerWakesTheBusAndHearsNoFrameFromBeforeIt) {
    ToolsExchange exchange;
    int wakes = 0;
    exchange.SetBusWake([&] { ++wakes; });
    SocketcandHub hub("zarn0", exchange, {});
    const uint32_t first = hub.Connect();
    const uint32_t second = hub.Connect();
    hub.Received(first, "< open zarn0 >< rawmode >", 1000);
    EXPECT_EQ(wakes, 1) << "the bus's thread may sleep a second while nobody listens";
    hub.Received(second, "< open zarn0 >< rawmode >", 3000);
    EXPECT_EQ(wakes, 1);
    // The bus's thread woke late and brings frames that ended before.
    for (const uint64_t endNs : {500, 2000, 3500}) {
        TimedFrame frame{};
        frame.frame.id = 0x100 + static_cast<uint32_t>(endNs / 500);
        frame.endNs = endNs;
        exchange.Publish(frame, 0, 1'700'000'000'000'000'000 + endNs);
    }
    hub.DeliverPublished();
    const auto idsOf = [&](uint32_t id) {
        std::string all;
        std::string out;
        while (hub.NextWrite(id, 10 * ClientSession::kFirstFramePauseNs, out)) {
            for (size_t at = out.find("< frame "); at != std::string::npos;
                 at = out.find("< frame ", at + 1)) {
                all += out.substr(at + 8, 3) + " ";
            }
        }
        return all;
    };
    EXPECT_EQ(idsOf(first), "104 107 ");
    EXPECT_EQ(idsOf(second), "107 ");
}

} // namespace
} // namespace zarnsim::socketcand
