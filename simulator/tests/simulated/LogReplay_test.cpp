// A replayed log on the simulated bus, read back by the demo's reader: its
// timing, its loop, and what real captures hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "simulator/config/ReplayLogLoader.h"
#include "simulator/tests/support/SimTestSupport.h"

namespace zarnsim {
namespace {

constexpr uint32_t kWord500k = 0x49C0;

// A remote request (line 2), a frame stamped before the one ahead of it
// (line 5) and a last line cut where the capture stopped.
constexpr const char* kCarLog = "(1700000000.000000) can0 10A#01\n"
                                "(1700000000.010000) can0 7DF#R\n"
                                "(1700000000.020000) can0 200#02\n"
                                "(1700000000.030000) can0 300#03\n"
                                "(1700000000.025000) can0 301#04\n"
                                "(1700000000.040000) can0 10A#05\n"
                                "(1700000000.05";

const std::vector<uint32_t> kRows = {0x10A, 0x200, 0x300, 0x301, 0x7DF};

struct SeenFrame {
    uint32_t id;
    uint8_t firstByte;
    uint32_t timeStamp; // 100 us units

    bool operator==(const SeenFrame& other) const {
        return id == other.id && firstByte == other.firstByte;
    }
};

// Every observed-row update, fetch by fetch, each fetch's in time order.
std::vector<SeenFrame> ReplayAndRead(SimulatorUnderTest& t, int fetches, uint64_t stepMs) {
    std::vector<SeenFrame> seen;
    for (int i = 0; i < fetches; ++i) {
        t.clock.AdvanceMs(stepMs);
        const OnlineData data = t.Fetch();
        if (!data.observedKind1) {
            continue;
        }
        std::vector<SeenFrame> fetched;
        for (size_t r = 0; r < data.observedKind1->recordsRead; ++r) {
            const ObservedUpdateRecord& record = data.observedKind1->records[r];
            fetched.push_back(
                {kRows.at(RowIndexOf(record)), DataOf(record)[0], TimeStampOf(record)});
        }
        std::stable_sort(
            fetched.begin(), fetched.end(),
            [](const SeenFrame& a, const SeenFrame& b) { return a.timeStamp < b.timeStamp; });
        seen.insert(seen.end(), fetched.begin(), fetched.end());
    }
    return seen;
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

TEST(ReplayRealCapture, FramesOfARealCaptureReachTheReaderInOrder) {
    const ConfigLoad load = ParseCandumpLog(kCarLog, "car.log", SimConfig{});
    ASSERT_TRUE(load.config) << FormatConfigError(load.error);
    ASSERT_EQ(load.config->replayNotes.size(), 3u); // remote, step back, cut line
    SimConfig config = *load.config;
    config.replay = true;
    SimulatorUnderTest t(config);
    t.GoOnline(kWord500k, kRows);

    const std::vector<SeenFrame> seen = ReplayAndRead(t, 20, 5);

    // The remote request never shows (no row update for 7DF), the cut line
    // adds nothing, and the frame stamped 25 ms follows the one stamped 30 ms.
    const std::vector<SeenFrame> expected = {
        {0x10A, 0x01, 0}, {0x200, 0x02, 0}, {0x300, 0x03, 0}, {0x301, 0x04, 0}, {0x10A, 0x05, 0}};
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(seen[i] == expected[i])
            << "frame " << i << ": " << std::hex << seen[i].id << "#" << int(seen[i].firstByte);
    }
    EXPECT_EQ(t.sim.GetFigures().framesSeen, 5u);
    // The log's spacing holds, but the frame stamped back goes out at once
    // after the one before it: within a frame's length (about 0.1 ms), not
    // 5 ms early and not held back.
    const uint32_t start = seen[0].timeStamp;
    EXPECT_EQ(seen[1].timeStamp - start, 200u);
    EXPECT_EQ(seen[2].timeStamp - start, 300u);
    EXPECT_LE(seen[3].timeStamp - seen[2].timeStamp, 2u);
    EXPECT_GE(seen[3].timeStamp, seen[2].timeStamp);
    EXPECT_EQ(seen[4].timeStamp - start, 400u);
}

} // namespace
} // namespace zarnsim
