// The library online, seen through its buffers, each read back by the demo's
// reader: observed rows, the last frame's counter, the direct trace and its
// bound, and the buffer held until released.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "base/ByteOrder.h"
#include "simulator/library/RecordEncoding.h"
#include "simulator/tests/support/SimTestSupport.h"

namespace zarnsim {
namespace {

constexpr uint32_t kWord500k = 0x49C0;
const std::vector<uint32_t> kDemoIdentifiers = {0x10A, 0x200, 0x300};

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

TEST(SimulatorBus, TraceQueueOverflowIsCountedAndSaid) {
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
    // And said at Go Offline, once.
    EXPECT_TRUE(t.said.empty());
    ASSERT_EQ(t.sim.GoOffline(0), SimStatus::Ok);
    ASSERT_EQ(t.said.size(), 1u);
    EXPECT_EQ(t.said[0], "224 trace frames dropped while online: the trace holds 256 frames and "
                         "the fetches did not take them in time (each takes at most 13)");
    ASSERT_EQ(t.sim.GoOnline(), SimStatus::Ok);
    ASSERT_EQ(t.sim.GoOffline(0), SimStatus::Ok);
    EXPECT_EQ(t.said.size(), 1u) << "no new loss, nothing more said";
}

} // namespace
} // namespace zarnsim
