// The times the outside tools get: each frame's end on the PC's clock, from
// the same count as the online data's 100 us time stamps, the two tied when
// the library first goes online and never again.
#include <gtest/gtest.h>

#include <vector>

#include "control/SettingsDownload.h"
#include "monitor/OnlineDataReader.h"
#include "simulator/library/Simulator.h"
#include "simulator/tests/support/ListeningTool.h"

namespace zarnsim {
namespace {

constexpr uint64_t kSecondNs = 1'000'000'000;

struct ToolOnTheBus {
    uint64_t busNs = 1 * kSecondNs;
    uint64_t unixNs = 1'700'000'000 * kSecondNs + 250'000'000;
    ListeningTool tool;
    Simulator sim{[this] { return busNs; },
                  [] {
                      SimConfig config;
                      config.toolsServer = Endpoint{"127.0.0.1", 0};
                      return ConfigLoad{config, {}};
                  },
                  &tool,
                  {},
                  [this] { return unixNs; }};

    // Both clocks move on together, as the PC's do.
    void Advance(uint64_t ns) {
        busNs += ns;
        unixNs += ns;
    }
    void OpenAndGoOnline() {
        int32_t handle = 0;
        ASSERT_EQ(sim.Open(5, 0, 0, 0, &handle), SimStatus::Ok);
        DownloadSettings(sim, {3, 0x49C0}, {0x10A});
        ASSERT_EQ(sim.GoOnline(), SimStatus::Ok);
    }
    // The frames of the next 100 ms, each checked against the tie.
    void ExpectFramesAtTheirUnixTimes(uint64_t unixAtBusZeroNs, const char* when) {
        Advance(100'000'000);
        sim.AdvanceToNow();
        const std::vector<PublishedFrame> frames = tool.Take();
        ASSERT_FALSE(frames.empty()) << when;
        for (const PublishedFrame& frame : frames) {
            ASSERT_EQ(frame.unixEndNs, unixAtBusZeroNs + frame.timed.endNs) << when;
        }
        // The online data's stamp of the last frame counts from the same zero.
        const uint8_t* buffer = nullptr;
        uint16_t blocks = 0;
        ASSERT_EQ(sim.GetOnlineData(&buffer, &blocks), SimStatus::Ok);
        const OnlineData data = ReadOnlineData(buffer, kMaxOnlineDataBytes, blocks);
        sim.ReleaseOnlineData();
        ASSERT_TRUE(data.lastFrame) << when;
        EXPECT_EQ(TimeStampOf(data.lastFrame->frame),
                  (frames.back().unixEndNs - unixAtBusZeroNs) / 100'000)
            << when;
    }
};

TEST(SimulatorWallClock, FramesGoOutAtTheirUnixTimeTiedOnceAtTheFirstGoOnline) {
    ToolOnTheBus t;
    ASSERT_EQ(t.sim.Init("ZARN32.DLL"), SimStatus::Ok);
    t.Advance(2 * kSecondNs); // time passes between Init and Go Online
    t.OpenAndGoOnline();
    const uint64_t unixAtBusZero = t.unixNs - t.busNs;
    t.ExpectFramesAtTheirUnixTimes(unixAtBusZero, "first time online");

    // The PC's clock is set an hour on while offline: the tie stays, so that
    // the wire times stay a constant apart from the time stamps.
    ASSERT_EQ(t.sim.GoOffline(0), SimStatus::Ok);
    t.Advance(3 * kSecondNs);
    t.unixNs += 3600 * kSecondNs;
    ASSERT_EQ(t.sim.GoOnline(), SimStatus::Ok);
    t.ExpectFramesAtTheirUnixTimes(unixAtBusZero, "online again");

    // Also across closing and opening the library again.
    ASSERT_EQ(t.sim.GoOffline(0), SimStatus::Ok);
    ASSERT_EQ(t.sim.Close(), SimStatus::Ok);
    t.Advance(kSecondNs);
    t.OpenAndGoOnline();
    t.ExpectFramesAtTheirUnixTimes(unixAtBusZero, "opened again");
}

} // namespace
} // namespace zarnsim
