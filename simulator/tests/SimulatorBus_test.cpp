// The simulator seen through its buffers, each read back by the demo's reader.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "simulator/core/RecordEncoding.h"
#include "simulator/tests/SimTestSupport.h"
#include "base/ByteOrder.h"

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

TEST(SimulatorBus, ObservedUpdatesCarryTheirIndexBytesAcrossBothKinds) {
    // Rows 0-19; the virtual nodes send 10A, 200 and 300, which sit at rows
    // 2 (10A), 16 (300), 17 (200) and 19 (10A again); the others name silent
    // identifiers.
    std::vector<uint32_t> identifiers(20, 0x7F0);
    identifiers[2] = 0x10A;
    identifiers[16] = 0x300;
    identifiers[17] = 0x200;
    identifiers[19] = 0x10A;
    SimulatorUnderTest t;
    t.GoOnline(kWord500k, identifiers);
    t.clock.AdvanceMs(250);
    const OnlineData data = t.Fetch();
    ASSERT_TRUE(data.observedKind1);
    ASSERT_TRUE(data.observedKind2);
    std::set<uint8_t> low;
    for (size_t i = 0; i < data.observedKind1->recordsRead; ++i) {
        low.insert(RowIndexOf(data.observedKind1->records[i]));
    }
    std::set<uint8_t> high;
    for (size_t i = 0; i < data.observedKind2->recordsRead; ++i) {
        high.insert(RowIndexOf(data.observedKind2->records[i]));
    }
    EXPECT_EQ(low, (std::set<uint8_t>{2, 16}));
    EXPECT_EQ(high, (std::set<uint8_t>{17, 19}));
    // Rows 2 and 19 watch the same frame: the same latest contents.
    const ObservedUpdateRecord& row2 = data.observedKind1->records[0];
    const ObservedUpdateRecord& row19 = data.observedKind2->records[1];
    EXPECT_EQ(std::memcmp(row2.bytes + 1, row19.bytes + 1, 13), 0);
    EXPECT_EQ(DataLengthCodeOf(data.observedKind1->records[1]), 4u); // 300 carries 4 bytes
    // Nothing new yet: no update block at all.
    const OnlineData again = t.Fetch();
    EXPECT_FALSE(again.observedKind1);
    EXPECT_FALSE(again.observedKind2);
}

TEST(SimulatorBus, ObservedUpdateIsTheLatestFrameSinceTheLastFetch) {
    // 0x10A counts its cycles in bytes 0-3, every 10 ms.
    SimulatorUnderTest t;
    t.GoOnline(kWord500k, {0x10A});
    t.clock.AdvanceMs(100);
    const OnlineData first = t.Fetch();
    t.clock.AdvanceMs(100);
    const OnlineData second = t.Fetch();
    ASSERT_TRUE(first.observedKind1 && second.observedKind1);
    const ObservedUpdateRecord& a = first.observedKind1->records[0];
    const ObservedUpdateRecord& b = second.observedKind1->records[0];
    const uint32_t cycleA = GetU16LE(DataOf(a));
    const uint32_t cycleB = GetU16LE(DataOf(b));
    EXPECT_EQ(cycleB - cycleA, 10u);
    EXPECT_EQ(TimeStampOf(b) - TimeStampOf(a), 1000u); // 100 ms in 100 us units
}

TEST(SimulatorBus, LastFrameCounterChangesAndIsNeverZeroAcrossItsWrap) {
    // About 243 frames a second at 500 kbit/s: 300 s of traffic pass 65536.
    SimulatorUnderTest t;
    t.GoOnline(kWord500k, {});
    uint16_t previous = 0;
    uint64_t wraps = 0;
    for (int fetch = 0; fetch < 3000; ++fetch) {
        t.clock.AdvanceMs(100);
        const OnlineData data = t.Fetch();
        ASSERT_TRUE(data.lastFrame) << fetch;
        const uint16_t counter = data.lastFrame->frameCounter;
        ASSERT_NE(counter, 0) << fetch;
        ASSERT_NE(counter, previous) << fetch;
        wraps += counter < previous ? 1u : 0u;
        previous = counter;
    }
    EXPECT_GE(wraps, 1u);
    EXPECT_GT(t.sim.GetFigures().framesSeen, 65536u);
}

TEST(SimulatorBus, SendFrameShowsTheTransmitFrameOnceInTheDirectTrace) {
    SimulatorUnderTest t;
    t.GoOnline(kWord500k, kDemoIdentifiers);
    t.clock.AdvanceMs(100);
    t.Fetch();
    ASSERT_EQ(t.sim.SendFrame(0, 1), SimStatus::Ok);
    t.clock.AdvanceMs(100);
    const OnlineData data = t.Fetch();
    ASSERT_TRUE(data.trace);
    EXPECT_EQ(data.trace->mode, ::TraceMode::Direct);
    ASSERT_EQ(data.trace->recordsRead, 1u);
    const FrameRecord& frame = data.trace->records[0];
    EXPECT_EQ(IdentifierOf(frame), 0x123u);
    EXPECT_EQ(DirectionOf(frame), FrameDirection::Transmitted);
    ASSERT_EQ(DataByteCountOf(frame), 4u);
    EXPECT_EQ(DataOf(frame)[0], 0xAA);
    EXPECT_EQ(DataOf(frame)[1], 0x55);
    EXPECT_FALSE(t.Fetch().trace);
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

TEST(SimulatorBus, BufferStaysUnchangedUntilReleased) {
    SimulatorUnderTest t;
    t.GoOnline(kWord500k, kDemoIdentifiers);
    t.clock.AdvanceMs(100);
    const uint8_t* buffer = nullptr;
    uint16_t count = 0;
    ASSERT_EQ(t.sim.GetOnlineData(&buffer, &count), SimStatus::Ok);
    ASSERT_GT(count, 0u);
    const std::vector<uint8_t> copy(buffer, buffer + kMaxBufferSize);
    t.clock.AdvanceMs(100);
    const uint8_t* other = nullptr;
    uint16_t otherCount = 0;
    EXPECT_EQ(t.sim.GetOnlineData(&other, &otherCount), SimStatus::BufferStillHeld);
    EXPECT_EQ(t.sim.SendFrame(0, 1), SimStatus::Ok);
    EXPECT_EQ(t.sim.GoOffline(0), SimStatus::Ok);
    EXPECT_EQ(t.sim.Close(), SimStatus::Ok);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + kMaxBufferSize), copy);
    EXPECT_EQ(t.sim.ReleaseOnlineData(), SimStatus::Ok);
    EXPECT_EQ(t.sim.ReleaseOnlineData(), SimStatus::NoBufferHeld);
}

TEST(SimulatorBus, ReplayedLogKeepsItsTiming) {
    SimConfig config;
    config.replay = true;
    BusFrame a;
    a.id = 0x10A;
    a.length = 1;
    BusFrame b = a;
    b.id = 0x200;
    config.replayFrames = {{0, a}, {30'000'000, b}, {70'000'000, a}};
    config.replaySpanNs = 70'000'000;
    config.replayLoop = true;
    SimulatorUnderTest t(config);
    t.GoOnline(kWord500k, {0x10A, 0x200});
    t.clock.AdvanceMs(50);
    OnlineData data = t.Fetch();
    ASSERT_TRUE(data.observedKind1);
    ASSERT_EQ(data.observedKind1->recordsRead, 2u);
    const uint32_t t10A = TimeStampOf(data.observedKind1->records[0]);
    const uint32_t t200 = TimeStampOf(data.observedKind1->records[1]);
    EXPECT_EQ(t200 - t10A, 300u); // 30 ms apart, as logged
    // Looped: the log restarts 10 ms after its last frame, at 80 ms.
    t.clock.AdvanceMs(40); // 90 ms: the third frame (70 ms) and the loop's first (80 ms)
    data = t.Fetch();
    ASSERT_TRUE(data.observedKind1);
    ASSERT_EQ(data.observedKind1->recordsRead, 1u);
    EXPECT_EQ(TimeStampOf(data.observedKind1->records[0]) - t10A, 800u);
    EXPECT_EQ(t.sim.GetFigures().framesSeen, 4u);
}

} // namespace
} // namespace zarnsim

namespace zarnsim {
namespace {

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

namespace zarnsim {
namespace {

TEST(SimulatorBus, CounterChangesEvenAfterExactlyAFullTurnOfFrames) {
    // The counter takes the 65535 values 1 to 0xFFFF in turn; after exactly
    // 65535 new frames it would come back to the value shown before, and the
    // demo would take the new frame for the old one.
    SimConfig config;
    config.busBitRate = 1000000;
    config.replay = true;
    BusFrame frame;
    frame.id = 0x123;
    frame.length = 8;
    config.replayFrames.push_back({0, frame});
    for (int i = 0; i < 65535; ++i) {
        config.replayFrames.push_back({1'000'000'000, frame});
    }
    SimulatorUnderTest t(config);
    t.GoOnline(0x1440, {});
    t.clock.AdvanceMs(500);
    const OnlineData first = t.Fetch();
    ASSERT_TRUE(first.lastFrame);
    EXPECT_EQ(first.lastFrame->frameCounter, 1);
    t.clock.AdvanceMs(10'000); // 65535 frames of 135 us: 8.85 s
    const OnlineData second = t.Fetch();
    ASSERT_EQ(t.sim.GetFigures().framesSeen, 65536u);
    ASSERT_TRUE(second.lastFrame);
    EXPECT_NE(second.lastFrame->frameCounter, 1);
    EXPECT_NE(second.lastFrame->frameCounter, 0);
}

TEST(SimulatorBus, TraceQueueOverflowIsCounted) {
    // 480 own frames and no fetch: the queue keeps 256, counts the rest.
    SimulatorUnderTest t;
    t.GoOnline(0x49C0, {});
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(t.sim.SendFrame(0, 16), SimStatus::Ok);
        t.clock.AdvanceMs(10);
    }
    t.sim.AdvanceToNow();
    EXPECT_EQ(t.sim.GetFigures().traceDropped, 480u - TraceQueue::kDefaultCapacity);
    size_t delivered = 0;
    for (int fetch = 0; fetch < 30; ++fetch) {
        const OnlineData data = t.Fetch();
        delivered += data.trace ? data.trace->recordsRead : 0;
    }
    EXPECT_EQ(delivered, TraceQueue::kDefaultCapacity);
}

} // namespace
} // namespace zarnsim
