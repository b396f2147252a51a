// The joined bus on a stand-in transport whose far end answers as a
// socketcand server, on a clock the test moves by hand: the server's frames
// are read at the clock's time. Frames that wait are stamped in their own
// order before a frame of the library's is stamped now, whichever comes
// first in the call; a step of the server's clock is said once per
// connection and counted at Close; the periodic request keeps its period
// through a stall. What every kind does is the conformance suite's.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "simulator/joined/JoinedBus.h"
#include "simulator/tests/support/RealTime.h"
#include "simulator/tests/support/RecordingSink.h"
#include "simulator/tests/support/SaidLines.h"
#include "simulator/tests/support/StandInTransport.h"
#include "simulator/tests/support/TextCount.h"

namespace zarnsim {
namespace {

using test::Eventually;

constexpr uint64_t kMs = 1'000'000;

struct JoinedBusUnderTest {
    JoinedBusUnderTest() {
        config.joinedServer = Endpoint{"pi", 29536};
        peer->greeting = "< hi >";
        peer->answer = test::SocketcandServerAnswers;
        bus = std::make_unique<JoinedBus>(
            config, BusServices{[this] { return clockNs.load(); }, said.Log(), {}, peer->Maker()});
        EXPECT_TRUE(bus->Open(sink));
        bus->GoOnline(1000 * kMs, OnlineRate{500000, true});
    }
    // Frame lines from the server, read when the clock says receivedMs; each
    // with its server time in ms.
    void Deliver(const std::vector<uint64_t>& serverMs, uint64_t receivedMs) {
        clockNs = receivedMs * kMs;
        std::string lines;
        for (const uint64_t ms : serverMs) {
            char line[64];
            std::snprintf(line, sizeof line, "< frame 10A %llu.%06llu 01 >",
                          static_cast<unsigned long long>(ms / 1000),
                          static_cast<unsigned long long>(ms % 1000 * 1000));
            lines += line;
        }
        peer->Send(lines);
        EXPECT_TRUE(Eventually([&] { return peer->Drained(); }, 1000));
    }

    std::atomic<uint64_t> clockNs{1000 * kMs};
    SimConfig config;
    std::shared_ptr<test::FarEnd> peer = std::make_shared<test::FarEnd>();
    test::RecordingSink sink;
    test::SaidLines said;
    std::unique_ptr<JoinedBus> bus;
};

TEST(JoinedBus, FramesThatWaitAreStampedBeforeAFrameOfTheLibrarysIs) {
    struct Case {
        const char* name;
        bool toolFrame; // a tool's frame, else the interface's own
    };
    for (const Case c : {Case{"a tool's frame", true}, Case{"the interface's frame", false}}) {
        JoinedBusUnderTest t;
        // A frame on time, then a burst: three frames 20 ms apart on the
        // server, in one late read.
        t.Deliver({99'900}, 10'850);
        t.Deliver({100'000, 100'020, 100'040}, 10'995);
        BusFrame own;
        own.id = 0x123;
        if (c.toolFrame) {
            t.bus->SendToolFrame(OutsideFrame{own, 2, 11'000 * kMs}, 11'000 * kMs);
        } else {
            EXPECT_TRUE(t.bus->SendOwn(own, 11'000 * kMs));
        }
        t.bus->AdvanceTo(11'000 * kMs);
        std::vector<uint64_t> stampsMs;
        for (const TimedFrame& frame : t.sink.Frames()) {
            stampsMs.push_back(frame.endNs / kMs);
        }
        EXPECT_EQ(stampsMs, (std::vector<uint64_t>{10'850, 10'950, 10'970, 10'990, 11'000}))
            << c.name;
        EXPECT_EQ(t.sink.Frames().back().frame.id, 0x123u) << c.name;
    }
}

TEST(JoinedBus, AStepOfTheServersClockIsSaidOncePerConnectionAndCountedAtClose) {
    JoinedBusUnderTest t;
    // A frame every 100 ms; a step back is taken once a whole second of
    // frames came that far behind.
    const auto run = [&](uint64_t serverMs, uint64_t receivedMs) {
        for (uint64_t i = 0; i < 12; ++i) {
            t.Deliver({serverMs + i * 100}, receivedMs + i * 100);
        }
        t.bus->AdvanceTo((receivedMs + 1200) * kMs);
    };
    run(100'000, 10'000);
    run(71'200, 11'200); // 30 s back
    run(42'400, 12'400); // and again
    // Reconnected: the server's clock 90 s ahead of the connection before.
    t.peer->Unplug();
    ASSERT_TRUE(Eventually([&] { return t.said.Has("connection lost"); }));
    t.clockNs = 20'000 * kMs; // the next attempt is due
    t.peer->Plug();
    ASSERT_TRUE(Eventually([&] { return t.said.Has("back after"); }));
    t.Deliver({9'000}, 20'100);
    t.Deliver({99'000}, 20'120);
    t.bus->AdvanceTo(20'200 * kMs);
    std::vector<std::string> steps;
    for (const std::string& line : t.said.Lines()) {
        if (line.find("clock stepped") != std::string::npos) {
            steps.push_back(line);
        }
    }
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0], "socketcand pi:29536: the server's clock stepped 30.00 s back; its "
                        "frames are stamped anew from their arrival");
    EXPECT_EQ(steps[1], "socketcand pi:29536: the server's clock stepped 89.98 s ahead; its "
                        "frames are stamped anew from their arrival");
    t.bus->Close();
    EXPECT_EQ(t.said.Lines().back(),
              "socketcand pi:29536: the server's clock stepped 3 times while "
              "joined; each time its frames were stamped anew from their "
              "arrival");
}

TEST(JoinedBus, ThePeriodicRequestKeepsItsPeriodThroughAStall) {
    // The server's frames every 10 ms, read in batches every 100 ms; a TCP
    // stall of 3 s, whose frames then come in one burst. A request every
    // 100 ms for 10 s.
    JoinedBusUnderTest t;
    RequestDefinition request;
    request.requestId = 0x101;
    t.bus->SwitchPeriodicRequest(&request, 100 * kMs, 1000 * kMs);
    uint64_t serverMs = 1000;
    for (uint64_t nowMs = 1000; nowMs < 11'000; ++nowMs) {
        const bool stalled = nowMs >= 4000 && nowMs < 7000;
        if (nowMs % 100 == 0 && !stalled) {
            std::vector<uint64_t> batch;
            for (; serverMs <= nowMs; serverMs += 10) {
                batch.push_back(500'000 + serverMs);
            }
            t.Deliver(batch, nowMs);
        }
        t.bus->AdvanceTo(nowMs * kMs);
    }
    size_t requests = 0;
    EXPECT_TRUE(Eventually([&] {
        const std::string written = t.peer->Written();
        requests = test::Occurrences(written, "< send 101 ");
        return requests == 100;
    })) << requests;
}

} // namespace
} // namespace zarnsim
