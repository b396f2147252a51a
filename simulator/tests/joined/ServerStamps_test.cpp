// The stamps of a joined server's frames on the library's clock: the server's
// spacing kept, never back, a step of its clock taken at once inside one
// connection, a drift followed without a visible step.
#include <gtest/gtest.h>

#include <vector>

#include "simulator/joined/ServerStamps.h"

namespace zarnsim {
namespace {

constexpr uint64_t kMs = 1'000'000;
// Server clock at Unix-like 1,700,000,000 s.
constexpr uint64_t kS0 = 1'700'000'000'000ull;

struct Step {
    bool own;
    uint32_t connection;
    uint64_t serverMs;
    uint64_t receivedMs; // for own frames: now
    uint64_t stampMs;
};

void ExpectStamps(const std::vector<Step>& steps, ServerStamps& stamps) {
    for (const Step& step : steps) {
        const uint64_t stamp =
            step.own ? stamps.Own(step.receivedMs * kMs)
                     : stamps.Received(ServerFrame{
                           {}, step.serverMs * kMs, step.receivedMs * kMs, step.connection});
        EXPECT_EQ(stamp, step.stampMs * kMs) << "server " << step.serverMs - kS0;
    }
}

TEST(ServerStamps, ServerSpacingKeptNeverBack) {
    ServerStamps stamps;
    ExpectStamps(
        {
            {false, 1, kS0, 5000, 5000},       // the offset is fixed here
            {false, 1, kS0 + 200, 5900, 5200}, // a burst: the server's spacing
            {false, 1, kS0 + 300, 5250, 5300}, // came faster than the first: ahead of arrival
            {true, 0, 0, 5250, 5300},          // own frame: never before the last
            {true, 0, 0, 6000, 6000},
            {false, 1, kS0 + 900, 6100, 6000},       // before the last stamp: held at it
            {false, 2, kS0 - 3'600'000, 9000, 9000}, // reconnected: a new offset
            {false, 2, kS0 - 3'599'990, 9500, 9010},
        },
        stamps);
    EXPECT_EQ(stamps.StepsTaken(), 0u);
}

TEST(ServerStamps, AStepOfTheServersClockInsideOneConnectionIsTakenAtOnce) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int64_t stepMs;
    };
    const Case cases[] = {
        // Frames 20 ms apart; the server's clock goes 30 s back between two.
        {"back 30 s",
         {{false, 1, kS0, 1000, 1000},
          {false, 1, kS0 + 20, 1020, 1020},
          {false, 1, kS0 - 30'000 + 40, 1040, 1040},
          {false, 1, kS0 - 30'000 + 60, 1060, 1060},
          {false, 1, kS0 - 30'000 + 80, 1080, 1080}},
         -30'000},
        // The same, 1 h forward: stamped from arrival, not held 1 s ahead.
        {"forward 1 h",
         {{false, 1, kS0, 1000, 1000},
          {false, 1, kS0 + 3'600'000 + 20, 1020, 1020},
          {false, 1, kS0 + 3'600'000 + 40, 1040, 1040}},
         3'600'000},
        // A TCP stall of 1.5 s: a late burst that is no step.
        {"a stall is no step",
         {{false, 1, kS0, 1000, 1000},
          {false, 1, kS0 + 20, 2520, 1020},
          {false, 1, kS0 + 40, 2520, 1040}},
         0},
    };
    for (const Case& c : cases) {
        ServerStamps stamps;
        ExpectStamps(c.steps, stamps);
        EXPECT_EQ(stamps.StepsTaken(), c.stepMs == 0 ? 0u : 1u) << c.name;
        EXPECT_EQ(stamps.LastStepNs() / static_cast<int64_t>(kMs), c.stepMs) << c.name;
    }
}

TEST(ServerStamps, ADriftingClockIsFollowedWithoutAVisibleStep) {
    // The server's clock runs 50 ppm slow for 6 hours, a frame every 100 ms
    // taking 1 ms to arrive: the offset of the first frame alone would put
    // the stamps 1.08 s behind by then, and a step would come.
    ServerStamps stamps;
    uint64_t last = 0;
    uint64_t largestGapNs = 0;
    for (uint64_t i = 0; i < 6 * 3600 * 10; ++i) {
        const uint64_t sentNs = 1000 * kMs + i * 100 * kMs;
        const uint64_t serverNs = kS0 * kMs + sentNs - sentNs / 20000; // 50 ppm slow
        const uint64_t stamp = stamps.Received(ServerFrame{{}, serverNs, sentNs + kMs, 1});
        if (i != 0) {
            largestGapNs = std::max(largestGapNs, stamp - last);
        }
        last = stamp;
        EXPECT_LE(stamp, sentNs + kMs + ServerStamps::kStepAheadNs);
    }
    EXPECT_EQ(stamps.StepsTaken(), 0u);
    // Frames 100 ms apart stay about 100 ms apart: 50 us a second followed smoothly.
    EXPECT_LT(largestGapNs, 102 * kMs);
    EXPECT_GE(last + 5 * kMs, 1000 * kMs + (6 * 3600 * 10 - 1) * 100 * kMs);
}

} // namespace
} // namespace zarnsim
