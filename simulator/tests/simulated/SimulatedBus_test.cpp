// The simulated bus seen through the library's buffers, each read back by the
// demo's reader: the rates, the periodic request with the simulated units'
// answers, and a long stretch without calls.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "simulator/library/RecordEncoding.h"
#include "simulator/simulated/SimulatedBus.h"
#include "simulator/tests/support/SimTestSupport.h"

namespace zarnsim {
namespace {

constexpr uint32_t kWord500k = 0x49C0;
constexpr uint32_t kWord250k = 0x49C1;
constexpr uint32_t kWord125k = 0x49C3;
const std::vector<uint32_t> kDemoIdentifiers = {0x10A, 0x200, 0x300};

struct RateMatchCase {
    uint32_t busBitRate;
    uint32_t word;
    bool receives;
};

TEST(SimulatorBus, InterfaceHearsOnlyABusAtItsOwnRate) {
    const RateMatchCase cases[] = {
        {500000, kWord500k, true},
        {491000, kWord500k, true},  // 1.8 % off the bus's rate: still in step
        {489000, kWord500k, false}, // 2.2 % off
        {500000, kWord250k, false},
        {125000, kWord125k, true},
    };
    for (const RateMatchCase& c : cases) {
        SimConfig config;
        config.busBitRate = c.busBitRate;
        SimulatorUnderTest t(config);
        t.GoOnline(c.word, kDemoIdentifiers);
        t.clock.AdvanceMs(500);
        const OnlineData data = t.Fetch();
        EXPECT_EQ(data.lastFrame.has_value(), c.receives) << c.busBitRate << " " << c.word;
        EXPECT_EQ(data.observedKind1.has_value(), c.receives) << c.busBitRate;
        EXPECT_EQ(t.sim.GetFigures().receiving, c.receives);
        // The interface's own frame cannot go out at a wrong rate either.
        t.sim.SendFrame(0, 1);
        t.clock.AdvanceMs(10);
        EXPECT_EQ(t.Fetch().trace.has_value(), c.receives);
    }
}

// Switches the demo's periodic request on.
void SwitchRequestOn(SimulatorUnderTest& t) {
    ASSERT_EQ(t.sim.DefineRequest(0x101, 0xFE, 0xA9, 1), SimStatus::Ok);
    ASSERT_EQ(t.sim.DefineRequestData(0x101, 0xFE, 0x81, 0, 0, 0, 0x12), SimStatus::Ok);
    ASSERT_EQ(t.sim.SetPeriodicRequest(1, 2000), SimStatus::Ok);
}

std::vector<uint16_t> Codes(size_t count) {
    std::vector<uint16_t> codes;
    for (size_t i = 0; i < count; ++i) {
        codes.push_back(static_cast<uint16_t>(0x0100 + i));
    }
    return codes;
}

TEST(SimulatorBus, PeriodicRequestCycleArrivesInFirstMiddleAndLastParts) {
    // 1 request + (20 codes + closing) + (6 + closing) + closing = 30 frames.
    SimConfig config;
    config.units = {{0x541, Codes(20)}, {0x542, Codes(6)}, {0x543, {}}};
    SimulatorUnderTest t(config);
    t.GoOnline(kWord500k, kDemoIdentifiers);
    SwitchRequestOn(t);
    t.clock.AdvanceMs(100);
    std::vector<TraceBlock> parts;
    for (int fetch = 0; fetch < 3; ++fetch) {
        const OnlineData data = t.Fetch();
        ASSERT_TRUE(data.trace) << fetch;
        parts.push_back(*data.trace);
        t.clock.AdvanceMs(100);
    }
    const bool flags[3][2] = {{true, false}, {false, false}, {false, true}};
    const size_t counts[3] = {13, 13, 4};
    for (size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(parts[p].mode, ::TraceMode::Buffered);
        EXPECT_EQ(parts[p].firstPart, flags[p][0]) << p;
        EXPECT_EQ(parts[p].lastPart, flags[p][1]) << p;
        EXPECT_EQ(parts[p].recordsRead, counts[p]) << p;
    }
    const FrameRecord& request = parts[0].records[0];
    EXPECT_EQ(IdentifierOf(request), 0x101u);
    EXPECT_EQ(DirectionOf(request), FrameDirection::Transmitted);
    const uint8_t expected[] = {0xFE, 0xA9, 0x81, 0x00, 0x00, 0x00, 0x12};
    ASSERT_EQ(DataByteCountOf(request), 7u);
    EXPECT_EQ(std::memcmp(DataOf(request), expected, 7), 0);
    // Answers: unit 0x541 first (it answers first and wins arbitration),
    // its closing frame after its 20 codes, the last frame 0x543's closing one.
    EXPECT_EQ(IdentifierOf(parts[0].records[1]), 0x541u);
    EXPECT_EQ(DirectionOf(parts[0].records[1]), FrameDirection::Received);
    EXPECT_EQ(IdentifierOf(parts[2].records[3]), 0x543u);
    EXPECT_EQ(DataOf(parts[2].records[3])[4], 0xFF);
    // The next cycle comes 2 s after the first.
    EXPECT_FALSE(t.Fetch().trace);
    t.clock.AdvanceMs(2000);
    const OnlineData next = t.Fetch();
    ASSERT_TRUE(next.trace);
    EXPECT_TRUE(next.trace->firstPart);
    EXPECT_EQ(TimeStampOf(next.trace->records[0]) - TimeStampOf(request), 20000u);
}

TEST(SimulatorBus, SwitchedOffRequestSendsNoFurtherCycle) {
    SimulatorUnderTest t;
    t.GoOnline(kWord500k, kDemoIdentifiers);
    SwitchRequestOn(t);
    t.clock.AdvanceMs(100);
    const OnlineData first = t.Fetch();
    ASSERT_TRUE(first.trace);
    EXPECT_TRUE(first.trace->firstPart && first.trace->lastPart);
    EXPECT_EQ(first.trace->recordsRead, 1u + 3u + 2u + 1u); // the default units
    ASSERT_EQ(t.sim.SetPeriodicRequest(0, 0), SimStatus::Ok);
    t.clock.AdvanceMs(5000);
    EXPECT_FALSE(t.Fetch().trace);
}

TEST(SimulatorBus, WhatGoOfflineCutsIsCountedAndSaid) {
    // The interface's 16 frames take about 4.3 ms of a 500 kbit/s bus; a
    // request cycle's answers come 1, 2 and 3 ms after the request.
    struct Case {
        const char* name;
        bool request;
        int32_t frames;
        const char* said; // the start of the line said at Go Offline
    };
    const Case cases[] = {
        {"frames still waiting", false, 16, "Go Offline: "},
        {"a cycle under way", true, 0,
         "Go Offline: the periodic request's cycle under way was cut; its answers are not "
         "shown"},
    };
    for (const Case& c : cases) {
        SimConfig config;
        config.virtualNodes = false;
        SimulatorUnderTest t(config);
        t.GoOnline(kWord500k, kDemoIdentifiers);
        if (c.request) {
            SwitchRequestOn(t);
        } else {
            ASSERT_EQ(t.sim.SendFrame(0, c.frames), SimStatus::Ok);
        }
        t.clock.AdvanceMs(1);
        ASSERT_EQ(t.sim.GoOffline(0), SimStatus::Ok);
        const Simulator::Figures figures = t.sim.GetFigures();
        ASSERT_EQ(t.said.size(), 1u) << c.name;
        EXPECT_EQ(t.said[0].rfind(c.said, 0), 0u) << t.said[0];
        if (c.request) {
            EXPECT_EQ(figures.transmitLost, 0u) << c.name;
            continue;
        }
        // Every frame handed over went onto the bus or is counted and said.
        EXPECT_GT(figures.transmitLost, 0u);
        EXPECT_EQ(figures.framesSeen + figures.transmitLost, 16u);
        EXPECT_EQ(t.said[0], "Go Offline: " + std::to_string(figures.transmitLost) +
                                 " of the interface's frames had not gone onto the bus yet and "
                                 "were not sent");
    }
}

TEST(SimulatorBus, ToolsFramesStillWaitingAtGoOfflineAreCounted) {
    SimConfig config;
    config.virtualNodes = false;
    SimulatedBus bus(config);
    struct : BusSink {
        size_t carried = 0;
        void FrameCarried(const TimedFrame&) override { ++carried; }
        void SequenceDone(const std::vector<TimedFrame>&) override {}
    } sink;
    ASSERT_TRUE(bus.Open(sink));
    const uint64_t startNs = 1'000'000'000;
    bus.GoOnline(startNs, OnlineRate{500000, true});
    OutsideFrame tool;
    tool.frame.id = 0x321;
    tool.client = 1;
    tool.readyNs = startNs;
    for (int i = 0; i < 16; ++i) {
        bus.SendToolFrame(tool, startNs);
    }
    bus.AdvanceTo(startNs + 1'000'000);
    const OfflineEdge edge = bus.GoOffline(startNs + 1'000'000);
    EXPECT_GT(edge.toolFramesNotSent, 0u);
    EXPECT_EQ(sink.carried + edge.toolFramesNotSent, 16u);
    EXPECT_EQ(bus.Figures().toolFramesLost, edge.toolFramesNotSent);
}

TEST(SimulatorBus, LongPauseBetweenFetchesSimulatesOnlyItsLastPart) {
    // An hour without a fetch: the bus takes up only the last 10 s, so the
    // fetch stays quick, and the frames it brings are from just before it.
    SimulatorUnderTest t;
    t.GoOnline(0x49C0, {0x10A});
    t.clock.AdvanceMs(3'600'000);
    const OnlineData data = t.Fetch();
    ASSERT_TRUE(data.lastFrame);
    const uint32_t nowStamp = TimeStamp100us(t.clock.nowNs);
    EXPECT_LE(nowStamp - TimeStampOf(data.lastFrame->frame), 100u); // within 10 ms
    // About 243 frames a second at most over the 10 s simulated.
    EXPECT_LT(t.sim.GetFigures().framesSeen, 11u * 243u);
    EXPECT_GT(t.sim.GetFigures().framesSeen, 9u * 200u);
}

} // namespace
} // namespace zarnsim
