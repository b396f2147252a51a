// What every kind of bus must do, written once and run for each: the
// simulated bus, a joined socketcand server's bus and an slcan adapter's bus,
// the real ones on a stand-in transport whose far end the test plays. An
// Open that fails says why and leaves nothing running; frames go both ways,
// stamped in order and never after they came; what Go Offline cuts is
// carried or counted, and nothing is carried while offline; the periodic
// request is due every period; a link lost is said, tried again and said
// back; Close ends everything within a second. Each kind's own file keeps
// what only it does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "simulator/adapter/AdapterBus.h"
#include "simulator/joined/JoinedBus.h"
#include "simulator/simulated/SimulatedBus.h"
#include "simulator/tests/support/RealTime.h"
#include "simulator/tests/support/RecordingSink.h"
#include "simulator/tests/support/SaidLines.h"
#include "simulator/tests/support/StandInTransport.h"
#include "simulator/tests/support/TextCount.h"

namespace zarnsim {
namespace {

using test::Eventually;
using test::FarEnd;
using test::SteadyNs;

constexpr uint64_t kMs = 1'000'000;

std::string Hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// The simulated bus: no far end; "the far end" is the bus's other nodes.
struct Simulated {
    static constexpr bool kLinked = false;
    static std::unique_ptr<LibraryBus> Make(SimConfig& config, const BusServices&,
                                            const std::shared_ptr<FarEnd>&) {
        config.virtualNodes = false;
        return std::make_unique<SimulatedBus>(config);
    }
    // A frame of another node (a tool's), handed over at nowNs.
    static void FarSends(LibraryBus& bus, FarEnd&, uint32_t id, uint64_t nowNs) {
        OutsideFrame outside;
        outside.frame.id = id;
        outside.client = 1;
        outside.readyNs = nowNs;
        bus.SendToolFrame(outside, nowNs);
    }
    // The library's frames of `id` that went onto the bus.
    static size_t FarHeard(FarEnd&, test::RecordingSink& sink, uint32_t id) {
        const std::vector<TimedFrame> frames = sink.Frames();
        return static_cast<size_t>(std::count_if(frames.begin(), frames.end(), [&](const auto& f) {
            return f.frame.id == id && f.frame.outsideClient == 0;
        }));
    }
};

// A socketcand server's bus, the server's clock the library's.
struct Joined {
    static constexpr bool kLinked = true;
    static std::unique_ptr<LibraryBus> Make(SimConfig& config, const BusServices& services,
                                            const std::shared_ptr<FarEnd>& peer) {
        config.joinedServer = Endpoint{"pi", 29536};
        peer->greeting = "< hi >";
        peer->answer = test::SocketcandServerAnswers;
        BusServices onFarEnd = services;
        onFarEnd.makeTransport = peer->Maker();
        return std::make_unique<JoinedBus>(config, onFarEnd);
    }
    static void FarSends(LibraryBus&, FarEnd& peer, uint32_t id, uint64_t nowNs) {
        char line[64];
        std::snprintf(line, sizeof line, "< frame %s %llu.%06llu 01 >", Hex(id, 3).c_str(),
                      static_cast<unsigned long long>(nowNs / 1'000'000'000),
                      static_cast<unsigned long long>(nowNs % 1'000'000'000 / 1000));
        peer.Send(line);
    }
    static size_t FarHeard(FarEnd& peer, test::RecordingSink&, uint32_t id) {
        return test::Occurrences(peer.Written(), "< send " + Hex(id, 3) + " ");
    }
};

// An slcan adapter answering as LAWICEL's firmware does.
struct Adapter {
    static constexpr bool kLinked = true;
    static std::unique_ptr<LibraryBus> Make(SimConfig& config, const BusServices& services,
                                            const std::shared_ptr<FarEnd>& peer) {
        config.slcanPort = "COM5";
        config.virtualNodes = false;
        peer->answer = test::LawicelAnswers;
        BusServices onFarEnd = services;
        onFarEnd.makeTransport = peer->Maker();
        return std::make_unique<AdapterBus>(config, onFarEnd);
    }
    static void FarSends(LibraryBus&, FarEnd& peer, uint32_t id, uint64_t) {
        peer.Send("t" + Hex(id, 3) + "101\r");
    }
    static size_t FarHeard(FarEnd& peer, test::RecordingSink&, uint32_t id) {
        return test::Occurrences(peer.Written(), "t" + Hex(id, 3));
    }
};

template <typename Kind> class BusConformance : public ::testing::Test {
  protected:
    void SetUp() override { bus = Kind::Make(config, services, peer); }
    void TearDown() override { bus->Close(); }

    bool Open() { return bus->Open(sink); }
    void Online() {
        ASSERT_TRUE(Open()) << said.All();
        bus->GoOnline(SteadyNs(), OnlineRate{500000, true});
    }
    // The received frames' ids carried so far, brought up to now.
    size_t CarriedFrom(uint32_t id) {
        bus->AdvanceTo(SteadyNs());
        const std::vector<TimedFrame> frames = sink.Frames();
        return static_cast<size_t>(std::count_if(frames.begin(), frames.end(),
                                                 [&](const auto& f) { return f.frame.id == id; }));
    }
    SimConfig config;
    std::shared_ptr<FarEnd> peer = std::make_shared<FarEnd>();
    test::SaidLines said;
    BusServices services{SteadyNs, said.Log(), {}, {}};
    test::RecordingSink sink;
    std::unique_ptr<LibraryBus> bus;
};

using Kinds = ::testing::Types<Simulated, Joined, Adapter>;
// Each kind's cases named after it: BusConformance/Joined.…
struct KindNames {
    template <typename Kind> static std::string GetName(int) {
        return std::is_same<Kind, Simulated>::value ? "Simulated"
               : std::is_same<Kind, Joined>::value  ? "Joined"
                                                    : "Adapter";
    }
};
TYPED_TEST_SUITE(BusConformance, Kinds, KindNames);

// What only a bus behind a link can do: fail to open, lose its link. The
// simulated bus has neither, so these run for the real kinds alone.
template <typename Kind> class LinkConformance : public BusConformance<Kind> {};
using LinkedKinds = ::testing::Types<Joined, Adapter>;
TYPED_TEST_SUITE(LinkConformance, LinkedKinds, KindNames);

TYPED_TEST(LinkConformance, AnOpenThatFailsSaysWhyAndLeavesNothingRunning) {
    struct Case {
        const char* name;
        bool refuse;       // the open itself is refused
        bool takesNoBytes; // the far end takes nothing written
        const char* reason;
    };
    const Case cases[] = {
        {"refused", true, false, ": the port does not exist"},
        {"takes no bytes", false, true, ": a write did not go out in time"},
    };
    for (const Case& c : cases) {
        auto failing = std::make_shared<FarEnd>();
        SimConfig configured;
        std::unique_ptr<LibraryBus> link = TypeParam::Make(configured, this->services, failing);
        if (c.refuse) {
            failing->RefuseOpens("the port does not exist");
        }
        failing->TakeNoBytes(c.takesNoBytes);
        const uint64_t startNs = SteadyNs();
        EXPECT_FALSE(link->Open(this->sink)) << c.name;
        EXPECT_LT(SteadyNs() - startNs, 3'500 * kMs) << c.name;
        EXPECT_TRUE(this->said.Has(c.reason)) << c.name << "\n" << this->said.All();
        EXPECT_EQ(failing->TransportsAlive(), 0) << c.name << ": the link's thread ended";
        const uint64_t closeNs = SteadyNs();
        link->Close();
        EXPECT_LT(SteadyNs() - closeNs, 100 * kMs) << c.name;
    }
}

TYPED_TEST(BusConformance, FramesGoBothWaysStampedInOrderAndNeverAfterTheyCame) {
    this->Online();
    const uint64_t sentNs = SteadyNs();
    for (uint32_t id : {0x100u, 0x101u, 0x102u}) {
        TypeParam::FarSends(*this->bus, *this->peer, id, SteadyNs());
    }
    uint64_t takenNs = 0;
    ASSERT_TRUE(Eventually([&] {
        takenNs = SteadyNs();
        return this->CarriedFrom(0x102) == 1;
    })) << this->said.All();
    std::vector<TimedFrame> frames = this->sink.Frames();
    ASSERT_EQ(frames.size(), 3u);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].frame.id, 0x100u + i);
        EXPECT_GE(frames[i].endNs + 5 * kMs, sentNs) << i;
        EXPECT_LE(frames[i].endNs, takenNs) << i << ": stamped after it came";
        if (i != 0) {
            EXPECT_GE(frames[i].endNs, frames[i - 1].endNs) << i;
        }
    }

    BusFrame own;
    own.id = 0x321;
    own.length = 1;
    ASSERT_TRUE(this->bus->SendOwn(own, SteadyNs()));
    EXPECT_TRUE(Eventually([&] {
        this->bus->AdvanceTo(SteadyNs());
        return TypeParam::FarHeard(*this->peer, this->sink, 0x321) == 1;
    })) << this->peer->Written();
    frames = this->sink.Frames();
    EXPECT_GE(frames.back().endNs, frames[2].endNs) << "the library's frame after those before";
}

TYPED_TEST(BusConformance, WhatGoOfflineCutsIsCarriedOrCountedAndNothingComesWhileOffline) {
    this->Online();
    BusFrame own;
    own.id = 0x321;
    own.length = 8;
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(this->bus->SendOwn(own, SteadyNs()));
    }
    const OfflineEdge edge = this->bus->GoOffline(SteadyNs());
    EXPECT_TRUE(Eventually([&] {
        return TypeParam::FarHeard(*this->peer, this->sink, 0x321) + edge.ownFramesNotSent == 16;
    })) << TypeParam::FarHeard(*this->peer, this->sink, 0x321)
        << " + " << edge.ownFramesNotSent;
    EXPECT_EQ(this->bus->Figures().ownFramesLost, edge.ownFramesNotSent);

    const size_t before = this->sink.Frames().size();
    TypeParam::FarSends(*this->bus, *this->peer, 0x100, SteadyNs());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    this->bus->AdvanceTo(SteadyNs());
    EXPECT_EQ(this->sink.Frames().size(), before) << "carried while offline";
}

TYPED_TEST(BusConformance, ThePeriodicRequestIsDueEveryPeriod) {
    this->Online();
    RequestDefinition request;
    request.requestId = 0x101;
    request.target = 0xFE;
    const uint64_t startNs = SteadyNs();
    this->bus->SwitchPeriodicRequest(&request, 100 * kMs, startNs);
    // A second of the bus in steps of a millisecond: cycles at 0, 100, … 900 ms.
    for (uint64_t nowNs = startNs; nowNs < startNs + 1000 * kMs; nowNs += kMs) {
        this->bus->AdvanceTo(nowNs);
    }
    EXPECT_TRUE(Eventually([&] {
        return TypeParam::FarHeard(*this->peer, this->sink, 0x101) == 10;
    })) << TypeParam::FarHeard(*this->peer, this->sink, 0x101);
    this->bus->SwitchPeriodicRequest(nullptr, 0, startNs + 1000 * kMs);
}

TYPED_TEST(LinkConformance, ALinkLostIsSaidTriedAgainAndSaidBack) {
    this->Online();
    ASSERT_TRUE(Eventually([&] { return this->peer->Opens() == 1; }));
    this->peer->Unplug();
    ASSERT_TRUE(Eventually([&] { return this->said.Has("trying again every second"); }))
        << this->said.All();
    BusFrame own;
    own.id = 0x321;
    ASSERT_TRUE(this->bus->SendOwn(own, SteadyNs())); // the link is down: counted
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    this->peer->Plug();
    ASSERT_TRUE(Eventually([&] { return this->said.Has("back after "); })) << this->said.All();
    EXPECT_TRUE(this->said.Has(", 1 of the library's frames could not be sent meanwhile"))
        << this->said.All();
    EXPECT_EQ(this->peer->Opens(), 2);
    TypeParam::FarSends(*this->bus, *this->peer, 0x102, SteadyNs());
    EXPECT_TRUE(Eventually([&] { return this->CarriedFrom(0x102) == 1; })) << this->said.All();
}

TYPED_TEST(BusConformance, CloseEndsEverythingWithinASecond) {
    this->Online();
    if (TypeParam::kLinked) {
        this->peer->Unplug(); // even while the link is being tried again
        ASSERT_TRUE(Eventually([&] { return this->said.Has("trying again every second"); }));
    }
    const uint64_t startNs = SteadyNs();
    this->bus->GoOffline(startNs);
    this->bus->Close();
    EXPECT_LT(SteadyNs() - startNs, 1000 * kMs);
    EXPECT_EQ(this->peer->TransportsAlive(), 0);
    if (TypeParam::kLinked) {
        EXPECT_TRUE(this->said.Has(": left, ")) << this->said.All();
    }
}

} // namespace
} // namespace zarnsim
