// The stamps of a joined server's frames on the library's clock: the server's
// spacing kept, never back, never after a frame's arrival; a step of the
// server's clock taken inside one connection, a stall or a late first frame
// taken for none, a drift followed without a visible step.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "simulator/joined/ServerStamps.h"

namespace zarnsim {
namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kS = 1'000 * kMs;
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

TEST(ServerStamps, ServerSpacingKeptNeverBackNeverAfterArrival) {
    ServerStamps stamps;
    ExpectStamps(
        {
            {false, 1, kS0, 5000, 5000},       // the offset is fixed here
            {false, 1, kS0 + 200, 5900, 5200}, // a burst: the server's spacing
            {false, 1, kS0 + 300, 5250, 5250}, // faster than the first: the offset comes down
            {true, 0, 0, 5240, 5250},          // own frame: never before the last
            {true, 0, 0, 6000, 6000},
            {false, 1, kS0 + 900, 6100, 6000},       // before the last stamp: held at it
            {false, 2, kS0 - 3'600'000, 9000, 9000}, // reconnected: a new offset
            {false, 2, kS0 - 3'599'990, 9500, 9010},
        },
        stamps);
    EXPECT_EQ(stamps.StepsTaken(), 0u);
}

// A connection's frames, one every periodNs of library time from 1 s on;
// each reaches the library after the way's delay, 1 ms unless disturbed.
struct Scenario {
    const char* name;
    uint64_t durationNs;
    uint64_t periodNs;
    std::function<uint64_t(uint64_t sentNs)> serverClock; // the server's time of sending
    std::function<uint64_t(uint64_t sentNs)> arrival;     // when it reached the library
    // Frames sent in [fromNs, toNs) may be stamped away from their sending
    // (behind it, never ahead of their arrival); all others within 5 ms of it.
    uint64_t disturbedFromNs;
    uint64_t disturbedToNs;
    uint64_t steps;
    int64_t lastStepNs;
};

uint64_t Plain(uint64_t sentNs) {
    return sentNs + kMs;
}

TEST(ServerStamps, NeverAfterArrivalAndOnlyRealStepsAreSteps) {
    const uint64_t base = kS0 * kMs;
    const Scenario cases[] = {
        // The server's clock is the library's; a TCP stall of 3 s at 10 s, the
        // frames of that time then come in one burst.
        {"a 3 s stall", 30 * kS, 10 * kMs, [&](uint64_t sent) { return base + sent; },
         [](uint64_t sent) {
             return sent >= 10 * kS && sent < 13 * kS ? 13 * kS + kMs : Plain(sent);
         },
         10 * kS, 13 * kS, 0, 0},
        // The server's clock steps 0.5 s ahead at 10 s: followed at once,
        // too small to count as a step.
        {"+0.5 s", 30 * kS, 10 * kMs,
         [&](uint64_t sent) { return base + sent + (sent >= 10 * kS ? 500 * kMs : 0); }, Plain, 0,
         0, 0, 0},
        // The connection's first frame is 150 ms late; those behind it wait
        // for it (TCP keeps their order).
        {"first frame 150 ms late", 30 * kS, 10 * kMs, [&](uint64_t sent) { return base + sent; },
         [](uint64_t sent) { return std::max(Plain(sent), kS + 151 * kMs); }, kS, kS + 151 * kMs, 0,
         0},
        {"-30 s", 30 * kS, 10 * kMs,
         [&](uint64_t sent) { return base + sent - (sent >= 10 * kS ? 30 * kS : 0); }, Plain, 0, 0,
         1, -30 * static_cast<int64_t>(kS)},
        {"+1 h", 30 * kS, 10 * kMs,
         [&](uint64_t sent) { return base + sent + (sent >= 10 * kS ? 3600 * kS : 0); }, Plain, 0,
         0, 1, 3600 * static_cast<int64_t>(kS)},
        // 6 hours at 50 ppm: the offset of the first frame alone would put
        // the stamps 1.08 s away by the end.
        {"6 h at 50 ppm slow", 6 * 3600 * kS, 100 * kMs,
         [&](uint64_t sent) { return base + sent - sent / 20000; }, Plain, 0, 0, 0, 0},
        {"6 h at 50 ppm fast", 6 * 3600 * kS, 100 * kMs,
         [&](uint64_t sent) { return base + sent + sent / 20000; }, Plain, 0, 0, 0, 0},
    };
    for (const Scenario& c : cases) {
        ServerStamps stamps;
        uint64_t last = 0;
        uint64_t worstAheadNs = 0; // of a stamp past its frame's arrival
        uint64_t worstOffNs = 0;   // of an undisturbed stamp from its sending
        // Frames are taken in the order they arrive (a burst's at once).
        for (uint64_t sent = kS; sent < c.durationNs; sent += c.periodNs) {
            const uint64_t reached = c.arrival(sent);
            const uint64_t stamp =
                stamps.Received(ServerFrame{{}, c.serverClock(sent), reached, 1});
            ASSERT_GE(stamp, last) << c.name;
            last = stamp;
            worstAheadNs = std::max(worstAheadNs, stamp > reached ? stamp - reached : 0);
            if (sent < c.disturbedFromNs || sent >= c.disturbedToNs) {
                worstOffNs = std::max(worstOffNs, stamp > sent ? stamp - sent : sent - stamp);
            }
        }
        EXPECT_LE(worstAheadNs, kMs) << c.name;
        EXPECT_LE(worstOffNs, 5 * kMs) << c.name;
        EXPECT_EQ(stamps.StepsTaken(), c.steps) << c.name;
        EXPECT_EQ(stamps.LastStepNs(), c.lastStepNs) << c.name;
    }
}

} // namespace
} // namespace zarnsim
