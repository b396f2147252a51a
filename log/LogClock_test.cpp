#include "log/LogClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint64_t kTieNs = 1'700'000'000'500'000'000;
constexpr int64_t kUnitNs = 100'000;

constexpr int64_t kHourNs = 3'600'000'000'000;
constexpr int64_t kUnitsPerHour = 36'000'000;

// Each case ties `tie` to kTieNs and reads `stamps` in turn, each brought by a
// fetch `pcNsFromTie` after the tie on the PC's clock; each stamp's time is
// given in 100 us units from the tie.
TEST(LogClockTest, StampsKeepTheInterfacesSpacingFromTheTie) {
    struct Step {
        uint32_t stamp;
        int64_t unitsFromTie;
        int64_t pcNsFromTie = 0;
    };
    struct Case {
        const char* name;
        uint32_t tie;
        std::vector<Step> steps;
    };
    // The stamp `units` after `from`, round the count as often as it takes.
    auto after = [](uint32_t from, int64_t units) {
        return static_cast<uint32_t>(from + static_cast<uint64_t>(units));
    };
    const Case kCases[] = {
        {"the tying stamp is now", 1234567, {{1234567, 0}}},
        {"earlier and later stamps", 1234567, {{1234557, -10}, {1244567, 10000}, {1234567, 0}}},
        {"the interface's spacing counts, not the PC's",
         1234567,
         {{1244567, 10000, 5'000'000'000}, {1254567, 20000, 5'000'000'000}}},
        {"the count wraps without a step", 0xFFFFFFF0, {{0xFFFFFFFF, 15}, {0x00000004, 20}}},
        {"tied just after a wrap, a frame from before it", 0x00000005, {{0xFFFFFFFB, -10}}},
        {"an older frame after a wrap stays before it",
         0xFFFFFF00,
         {{0x00000100, 0x200}, {0xFFFFFF80, 0x80}, {0x00000180, 0x280}}},
        {"two wraps in steps of a quarter of the count, a day and a quarter apart",
         0,
         {{0x40000000, 0x40000000, 30 * kHourNs},
          {0x80000000, 0x80000000, 60 * kHourNs},
          {0xC0000000, 0xC0000000, 90 * kHourNs},
          {0x00000000, 0x100000000, 120 * kHourNs},
          {0x40000000, 0x140000000, 150 * kHourNs},
          {0x80000000, 0x180000000, 180 * kHourNs},
          {0xC0000000, 0x1C0000000, 210 * kHourNs},
          {0x00000001, 0x200000001, 240 * kHourNs}}},
        // More than half the count's range without a frame: the PC's time
        // since the newest frame's fetch says how many turns the count made.
        {"a weekend without a frame",
         1000,
         {{after(1000, 63 * kUnitsPerHour), 63 * kUnitsPerHour, 63 * kHourNs},
          {after(1000, 63 * kUnitsPerHour + 10), 63 * kUnitsPerHour + 10, 63 * kHourNs}}},
        {"a week without a frame, more than a turn of the count",
         1000,
         {{1010, 10, 1'000'000},
          {after(1010, 168 * kUnitsPerHour), 10 + 168 * kUnitsPerHour, 168 * kHourNs}}},
        {"after a weekend, a fetch's older frame first (a buffered trace's)",
         0x7FFFFFFF,
         {{0x80000000, 1, 100'000},
          {after(0x80000000, 70 * kUnitsPerHour - 100'000), 1 + 70 * kUnitsPerHour - 100'000,
           70 * kHourNs},
          {after(0x80000000, 70 * kUnitsPerHour), 1 + 70 * kUnitsPerHour, 70 * kHourNs},
          {after(0x80000000, 70 * kUnitsPerHour - 50'000), 1 + 70 * kUnitsPerHour - 50'000,
           70 * kHourNs}}},
        {"the interface's clock 1 h ahead of the PC's after 100 h without a frame",
         0,
         {{10, 10, 1'000'000},
          {after(10, 101 * kUnitsPerHour), 10 + 101 * kUnitsPerHour, 100 * kHourNs + 1'000'000}}},
        {"the PC's clock set back a day: read as no time gone by",
         50,
         {{60, 10, 0}, {70, 20, -24 * kHourNs}, {0xFFFFFFF0, -0x42, -24 * kHourNs}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LogClock clock;
        EXPECT_FALSE(clock.IsTied());
        clock.Tie(c.tie, kTieNs);
        EXPECT_TRUE(clock.IsTied());
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.stamp);
            EXPECT_EQ(
                clock.UnixNsOf(step.stamp, static_cast<uint64_t>(static_cast<int64_t>(kTieNs) +
                                                                 step.pcNsFromTie)),
                static_cast<uint64_t>(static_cast<int64_t>(kTieNs) + step.unitsFromTie * kUnitNs));
        }
    }
}

TEST(LogClockTest, ForgottenAndTiedAnew) {
    LogClock clock;
    clock.Tie(0x80000000, kTieNs);
    EXPECT_EQ(clock.UnixNsOf(0x80000010, kTieNs), kTieNs + 16 * kUnitNs);
    clock.Forget();
    EXPECT_FALSE(clock.IsTied());
    // The device started its count again; the PC's clock went on 1 s.
    clock.Tie(20, kTieNs + 1'000'000'000);
    EXPECT_EQ(clock.UnixNsOf(10, kTieNs + 1'000'000'000), kTieNs + 1'000'000'000 - 10 * kUnitNs);
}

TEST(LogClockTest, TimesBefore1970AreZero) {
    LogClock clock;
    clock.Tie(10000, 500'000'000); // half a second after 1970 (a PC clock gone wrong)
    EXPECT_EQ(clock.UnixNsOf(5000, 500'000'000), 0u);
    EXPECT_EQ(clock.UnixNsOf(5001, 500'000'000), 100'000u);
}

TEST(LogClockTest, TheLaterOfTwoStamps) {
    struct Case {
        uint32_t a, b, later;
    };
    const Case kCases[] = {
        {1, 2, 2},
        {2, 1, 2},
        {7, 7, 7},
        {0xFFFFFFFE, 0x00000002, 0x00000002},
        {0x00000002, 0xFFFFFFFE, 0x00000002},
        {0, 0x7FFFFFFF, 0x7FFFFFFF},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(LogClock::Later(c.a, c.b), c.later) << c.a << " " << c.b;
    }
}

} // namespace
