// The joined bus without a network: a stand-in link hands the server's frames
// over as the client's thread would. Frames that wait are stamped in their
// own order before a frame of the library's is stamped now, whichever comes
// first in the call; a step of the server's clock is said once per
// connection and counted at Close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/joined/JoinedBus.h"

namespace zarnsim {
namespace {

constexpr uint64_t kMs = 1'000'000;

class StandInLink : public ServerLink {
  public:
    bool Start(ClientExchange& exchange) override {
        m_exchange = &exchange;
        return true;
    }
    void Stop() override {}
    // The library's frames written to the server since the last call.
    std::vector<CanFrame> Written() {
        std::vector<CanFrame> frames;
        m_exchange->TakeOutgoing(frames);
        return frames;
    }
    // A frame from the server, as the client's thread hands it over.
    void Deliver(uint32_t id, uint64_t serverMs, uint64_t receivedMs, uint32_t connection = 1) {
        CanFrame frame;
        frame.id = id;
        m_exchange->Deliver(ServerFrame{frame, serverMs * kMs, receivedMs * kMs, connection});
    }

  private:
    ClientExchange* m_exchange = nullptr;
};

struct Carried : BusSink {
    std::vector<TimedFrame> frames;
    void FrameCarried(const TimedFrame& frame) override { frames.push_back(frame); }
    void SequenceDone(const std::vector<TimedFrame>&) override {}
};

struct JoinedBusUnderTest {
    JoinedBusUnderTest() {
        config.joinedServer = Endpoint{"pi", 29536};
        auto owned = std::make_unique<StandInLink>();
        link = owned.get();
        bus = std::make_unique<JoinedBus>(
            config,
            BusServices{[] { return 0; }, [this](const std::string& s) { said.push_back(s); }, {}},
            std::move(owned));
        EXPECT_TRUE(bus->Open(sink));
        bus->GoOnline(1000 * kMs, OnlineRate{500000, true});
    }
    SimConfig config;
    StandInLink* link = nullptr;
    Carried sink;
    std::vector<std::string> said;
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
        t.link->Deliver(0x10A, 99'900, 10'850);
        t.link->Deliver(0x10A, 100'000, 10'995);
        t.link->Deliver(0x10A, 100'020, 10'995);
        t.link->Deliver(0x10A, 100'040, 10'995);
        BusFrame own;
        own.id = 0x123;
        if (c.toolFrame) {
            t.bus->SendToolFrame(OutsideFrame{own, 2, 11'000 * kMs}, 11'000 * kMs);
        } else {
            EXPECT_TRUE(t.bus->SendOwn(own, 11'000 * kMs));
        }
        t.bus->AdvanceTo(11'000 * kMs);
        std::vector<uint64_t> stampsMs;
        for (const TimedFrame& frame : t.sink.frames) {
            stampsMs.push_back(frame.endNs / kMs);
        }
        EXPECT_EQ(stampsMs, (std::vector<uint64_t>{10'850, 10'950, 10'970, 10'990, 11'000}))
            << c.name;
        EXPECT_EQ(t.sink.frames.back().frame.id, 0x123u) << c.name;
    }
}

TEST(JoinedBus, AStepOfTheServersClockIsSaidOncePerConnectionAndCountedAtClose) {
    JoinedBusUnderTest t;
    // A frame every 100 ms; a step back is taken once a whole second of
    // frames came that far behind.
    const auto run = [&](uint64_t serverMs, uint64_t receivedMs, uint32_t connection) {
        for (uint64_t i = 0; i < 12; ++i) {
            t.link->Deliver(0x10A, serverMs + i * 100, receivedMs + i * 100, connection);
        }
        t.bus->AdvanceTo((receivedMs + 1200) * kMs);
    };
    run(100'000, 10'000, 1);
    run(71'200, 11'200, 1);                    // 30 s back
    run(42'400, 12'400, 1);                    // and again
    t.link->Deliver(0x10A, 9'000, 14'000, 2);  // reconnected
    t.link->Deliver(0x10A, 99'000, 14'020, 2); // 90 s ahead
    t.bus->AdvanceTo(14'100 * kMs);
    ASSERT_EQ(t.said.size(), 2u);
    EXPECT_EQ(t.said[0], "socketcand pi:29536: the server's clock stepped 30.00 s back; its "
                         "frames are stamped anew from their arrival");
    EXPECT_EQ(t.said[1], "socketcand pi:29536: the server's clock stepped 89.98 s ahead; its "
                         "frames are stamped anew from their arrival");
    t.bus->Close();
    ASSERT_EQ(t.said.size(), 3u);
    EXPECT_EQ(t.said[2], "socketcand pi:29536: the server's clock stepped 3 times while joined; "
                         "each time its frames were stamped anew from their arrival");
}

TEST(JoinedBus, ThePeriodicRequestKeepsItsPeriodThroughAStall) {
    // The server's frames every 10 ms; a TCP stall of 3 s, whose frames then
    // come in one burst. A request every 100 ms for 10 s.
    JoinedBusUnderTest t;
    RequestDefinition request;
    request.requestId = 0x101;
    t.bus->SwitchPeriodicRequest(&request, 100 * kMs, 1000 * kMs);
    size_t requests = 0;
    uint64_t serverMs = 1000;
    for (uint64_t nowMs = 1000; nowMs < 11'000; ++nowMs) {
        const bool stalled = nowMs >= 4000 && nowMs < 7000;
        for (; serverMs <= nowMs && !stalled; serverMs += 10) {
            t.link->Deliver(0x10A, 500'000 + serverMs, nowMs);
        }
        t.bus->AdvanceTo(nowMs * kMs);
        for (const CanFrame& frame : t.link->Written()) {
            requests += frame.id == 0x101 ? 1 : 0;
        }
    }
    EXPECT_EQ(requests, 100u);
}

} // namespace
} // namespace zarnsim
