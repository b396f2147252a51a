// The bus on an slcan adapter against a stand-in port whose far end answers
// as LAWICEL's firmware does (CR or BEL to each command, z/Z to a frame, its
// version to V), or answers nothing. What every kind of bus does is the
// conformance suite's (tests/bus/BusConformance_test.cpp); here what only the
// adapter does: its open and the adapter's own reasons to fail it, the
// channel as the interface goes online and offline (after the frames handed
// over before), another rate, listen only, and the channel opened again
// after an unplug.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "simulator/adapter/AdapterBus.h"
#include "simulator/tests/support/RealTime.h"
#include "simulator/tests/support/RecordingSink.h"
#include "simulator/tests/support/SaidLines.h"
#include "simulator/tests/support/StandInTransport.h"

namespace zarnsim {
namespace {

using namespace std::chrono_literals;
using test::Eventually;
using test::SteadyNs;

// Sets up the bus on port COM5 with virtual nodes off and the listen-only choice given. The far
// end answers with LawicelAnswers, and the bus gets the steady clock, the said log and the far
// end's transport maker. A test may replace peer->answer before Open.
struct AdapterBusUnderTest {
    explicit AdapterBusUnderTest(bool listenOnly = false) {
        config.slcanPort = "COM5";
        config.slcanListenOnly = listenOnly;
        config.virtualNodes = false;
        peer->answer = test::LawicelAnswers;
        bus = std::make_unique<AdapterBus>(config,
                                           BusServices{SteadyNs, said.Log(), {}, peer->Maker()});
    }
    // True when everything written to the far end so far ends with end; the commands written at
    // Open stay in front of it.
    bool WrittenEndsWith(const std::string& end) {
        const std::string written = peer->Written();
        return written.size() >= end.size() &&
               written.compare(written.size() - end.size(), end.size(), end) == 0;
    }

    std::shared_ptr<test::FarEnd> peer = std::make_shared<test::FarEnd>();
    SimConfig config;
    test::RecordingSink sink;
    test::SaidLines said;
    std::unique_ptr<AdapterBus> bus;
};

// Open writes C, V, v and S6 (500 kbit/s), each ended by a CR. GoOnline adds O, and the written
// sequence is compared whole to show that no other command precedes it. "t1232AA55\r" is standard
// identifier 123 with two bytes AA 55. The library's frame is written as "t1011AA\r", and
// GoOffline closes the channel with C.
TEST(AdapterBus, OpensTheAdapterAndTheChannelWhileOnlineNeverWritingZOrABareCr) {
    AdapterBusUnderTest t;
    ASSERT_TRUE(t.bus->Open(t.sink)) << t.said.All();
    EXPECT_EQ(t.peer->Written(), "C\rV\rv\rS6\r");
    t.bus->GoOnline(SteadyNs(), OnlineRate{500000, true});
    // The writes come from the link's own thread, so the test polls with Eventually.
    ASSERT_TRUE(Eventually([&] { return t.peer->Written() == "C\rV\rv\rS6\rO\r"; }))
        << t.peer->Written();
    t.peer->Send("t1232AA55\r");
    ASSERT_TRUE(Eventually([&] {
        // Received frames reach the sink only through AdvanceTo, so each poll must advance the bus
        // to now.
        t.bus->AdvanceTo(SteadyNs());
        return !t.sink.Frames().empty();
    }));
    const TimedFrame received = t.sink.Frames()[0];
    EXPECT_EQ(received.frame.id, 0x123u);
    EXPECT_EQ(received.frame.length, 2u);
    EXPECT_EQ(received.frame.data[1], 0x55);
    BusFrame own;
    own.id = 0x101;
    own.length = 1;
    own.data[0] = 0xAA;
    EXPECT_TRUE(t.bus->SendOwn(own, SteadyNs()));
    EXPECT_TRUE(Eventually([&] { return t.WrittenEndsWith("t1011AA\r"); })) << t.peer->Written();
    t.bus->GoOffline(SteadyNs());
    EXPECT_TRUE(Eventually([&] { return t.WrittenEndsWith("t1011AA\rC\r"); })) << t.peer->Written();
    t.bus->Close();
    EXPECT_EQ(t.peer->Written().find('Z'), std::string::npos) << "never Z";
    EXPECT_EQ(t.peer->Written().find("\r\r"), std::string::npos) << "never a bare CR";
}

// The five frames handed over before GoOffline are each written as "t1010\r" (identifier 101,
// length 0) before C, and GoOffline reports no cut cycle.
TEST(AdapterBus, FramesHandedOverBeforeGoOfflineAreWrittenBeforeTheChannelCloses) {
    AdapterBusUnderTest t;
    ASSERT_TRUE(t.bus->Open(t.sink)) << t.said.All();
    t.bus->GoOnline(SteadyNs(), OnlineRate{500000, true});
    ASSERT_TRUE(Eventually([&] { return t.peer->Written() == "C\rV\rv\rS6\rO\r"; }));
    BusFrame own;
    own.id = 0x101;
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(t.bus->SendOwn(own, SteadyNs()));
    }
    EXPECT_FALSE(t.bus->GoOffline(SteadyNs()).cycleCut);
    ASSERT_TRUE(Eventually([&] { return t.WrittenEndsWith("C\r"); })) << t.peer->Written();
    EXPECT_EQ(t.peer->Written(), "C\rV\rv\rS6\rO\rt1010\rt1010\rt1010\rt1010\rt1010\rC\r");
}

// A far end that answers nothing makes Open fail with the V message. BEL to S makes it fail with
// the rate message. Either way Open returns within 4.5 s and no transport is left alive.
TEST(AdapterBus, TheAdaptersOwnReasonsToFailTheOpen) {
    struct Case {
        const char* name;
        test::FarEnd::Answer answer;
        std::string said;
    };
    const Case cases[] = {
        {"silent", [](const std::string&) { return std::string(); },
         "slcan COM5: no answer to V (is an slcan adapter on this port?); a CANable 1.x firmware "
         "whose version text is over 63 characters answers nothing"},
        {"rate refused",
         [](const std::string& written) {
             // BEL is the answer to S alone; every other command gets its normal answer, so the
             // open gets as far as setting the rate.
             return written[0] == 'S' ? std::string("\a") : test::LawicelAnswers(written);
         },
         "slcan COM5: the adapter refused the rate 500 kbit/s"},
    };
    for (const Case& c : cases) {
        AdapterBusUnderTest t;
        t.peer->answer = c.answer;
        const uint64_t startNs = SteadyNs();
        EXPECT_FALSE(t.bus->Open(t.sink)) << c.name;
        EXPECT_LT(SteadyNs() - startNs, 4'500'000'000u) << c.name << ": within 4 s";
        EXPECT_TRUE(t.said.HasLine(c.said)) << c.name << ": " << t.said.All();
        EXPECT_EQ(t.peer->TransportsAlive(), 0) << c.name;
    }
}

// 250 kbit/s is not the 500 kbit/s set by S6 at Open, so no O is written; the 100 ms gives the
// link's thread time to write one if it were going to.
TEST(AdapterBus, AtAnotherRateTheChannelStaysClosed) {
    AdapterBusUnderTest t;
    ASSERT_TRUE(t.bus->Open(t.sink));
    t.bus->GoOnline(SteadyNs(), OnlineRate{250000, false});
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(t.peer->Written(), "C\rV\rv\rS6\r");
}

// Listen only writes L where O would be. Both SendOwn calls return false and no "t" frame is
// written, yet the refusal is said only once.
TEST(AdapterBus, ListeningOnlyTheLibrarysFramesAreRefusedAndSaidOnce) {
    AdapterBusUnderTest t(true);
    ASSERT_TRUE(t.bus->Open(t.sink));
    t.bus->GoOnline(SteadyNs(), OnlineRate{500000, true});
    ASSERT_TRUE(Eventually([&] { return t.peer->Written() == "C\rV\rv\rS6\rL\r"; }))
        << t.peer->Written();
    BusFrame own;
    own.id = 0x123;
    EXPECT_FALSE(t.bus->SendOwn(own, SteadyNs()));
    EXPECT_FALSE(t.bus->SendOwn(own, SteadyNs()));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(t.peer->Written().find('t'), std::string::npos);
    EXPECT_TRUE(t.said.HasLine("slcan COM5: listening only (slcan_listen_only = 1): the library's "
                               "frames are not sent, and counted"))
        << t.said.All();
    // That, and what was found at Open.
    EXPECT_TRUE(t.said.HasLine("slcan COM5: LAWICEL CANUSB (V1013): answers each command; listens "
                               "only with L; status flags as events, no bus-off bit"))
        << t.said.All();
    // Two lines in all: the adapter found at Open and the single listen-only line.
    EXPECT_EQ(t.said.Lines().size(), 2u) << t.said.All();
}

// After the unplug is said, the written record is cleared, so on Plug the whole open and the O of
// the channel, still online, must be written again from the start.
TEST(AdapterBus, AnAdapterPluggedInAgainIsOpenedAsBeforeWithTheChannel) {
    AdapterBusUnderTest t;
    ASSERT_TRUE(t.bus->Open(t.sink));
    t.bus->GoOnline(SteadyNs(), OnlineRate{500000, true});
    ASSERT_TRUE(Eventually([&] { return t.peer->Written() == "C\rV\rv\rS6\rO\r"; }));
    t.peer->Unplug();
    ASSERT_TRUE(Eventually([&] {
        return t.said.HasLine("slcan COM5: the adapter is gone (a read failed), trying again every "
                              "second");
    })) << t.said.All();
    t.peer->ClearWritten();
    t.peer->Plug();
    ASSERT_TRUE(Eventually([&] { return t.peer->Written() == "C\rV\rv\rS6\rO\r"; }))
        << "the same open and the channel again: " << t.peer->Written();
}

} // namespace
} // namespace zarnsim
