// The stamps of a joined server's frames on the library's clock.
#include <gtest/gtest.h>

#include "simulator/joined/ServerStamps.h"

namespace zarnsim {
namespace {

constexpr uint64_t kMs = 1'000'000;

TEST(ServerStamps, ServerSpacingKeptNeverBackNeverAhead) {
    struct Step {
        bool own;
        uint32_t connection;
        uint64_t serverMs;
        uint64_t receivedMs; // for own frames: now
        uint64_t stampMs;
    };
    // Server clock at Unix-like 1,700,000,000 s.
    const uint64_t s0 = 1'700'000'000'000ull;
    const Step steps[] = {
        {false, 1, s0, 5000, 5000},       // the offset is fixed here
        {false, 1, s0 + 200, 5900, 5200}, // a burst: the server's spacing
        {false, 1, s0 + 300, 5250, 5300}, // came faster than the first: ahead of arrival
        {true, 0, 0, 5250, 5300},         // own frame: never before the last
        {true, 0, 0, 6000, 6000},
        {false, 1, s0 + 900, 6100, 6000},       // before the last stamp: held at it
        {false, 1, s0 + 3'600'000, 6200, 7200}, // server clock jumped: 1 s after arrival at most
        {false, 2, s0 - 3'600'000, 9000, 9000}, // reconnected: a new offset
        {false, 2, s0 - 3'599'990, 9500, 9010},
    };
    ServerStamps stamps;
    for (const Step& step : steps) {
        const uint64_t stamp =
            step.own ? stamps.Own(step.receivedMs * kMs)
                     : stamps.Received(ServerFrame{
                           {}, step.serverMs * kMs, step.receivedMs * kMs, step.connection});
        EXPECT_EQ(stamp, step.stampMs * kMs) << "server " << step.serverMs;
    }
    stamps.Reset();
    EXPECT_EQ(stamps.Own(1 * kMs), 1 * kMs);
}

} // namespace
} // namespace zarnsim
