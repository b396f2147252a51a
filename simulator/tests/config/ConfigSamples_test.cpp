// The configuration example and the sample log shipped with the simulator.
#include <gtest/gtest.h>

#include "simulator/config/ConfigLoader.h"
#include "simulator/tests/support/SimTestSupport.h"

namespace zarnsim {
namespace {

const std::string kSourceDir = ZARN_SIM_SOURCE_DIR;

TEST(ConfigSamples, ExampleFileIsValidAndSaysTheDefaults) {
    const ConfigLoad load = LoadConfigFile(kSourceDir + "/ZARNAPI.ini.example");
    ASSERT_TRUE(load.config) << FormatConfigError(load.error);
    const SimConfig defaults;
    EXPECT_EQ(load.config->busBitRate, defaults.busBitRate);
    EXPECT_EQ(load.config->seed, defaults.seed);
    EXPECT_EQ(load.config->openStatus, 0);
    EXPECT_FALSE(load.config->replay);
    ASSERT_EQ(load.config->units.size(), defaults.units.size());
    for (size_t u = 0; u < defaults.units.size(); ++u) {
        EXPECT_EQ(load.config->units[u].responseId, defaults.units[u].responseId);
        EXPECT_EQ(load.config->units[u].faultCodes, defaults.units[u].faultCodes);
        EXPECT_EQ(load.config->units[u].udsRequestId, defaults.units[u].udsRequestId);
        EXPECT_EQ(load.config->units[u].udsResponseId, defaults.units[u].udsResponseId);
        EXPECT_EQ(load.config->units[u].responsePendingMs, defaults.units[u].responsePendingMs);
    }
    EXPECT_EQ(load.config->udsFunctionalId, defaults.udsFunctionalId);
    EXPECT_EQ(load.config->vin, defaults.vin);
    EXPECT_EQ(load.config->isoTpBlockSize, defaults.isoTpBlockSize);
    EXPECT_EQ(load.config->isoTpStMinMs, defaults.isoTpStMinMs);
    EXPECT_EQ(load.config->isoTpPadding, defaults.isoTpPadding);
}

TEST(ConfigSamples, SampleLogReplaysWithItsTiming) {
    const ConfigLoad load = LoadConfigFile(kSourceDir + "/tests/data/replay.ini");
    ASSERT_TRUE(load.config) << FormatConfigError(load.error);
    ASSERT_EQ(load.config->replayFrames.size(), 74u);
    EXPECT_EQ(load.config->replaySpanNs, 39 * 25'000'000u);

    SimulatorUnderTest t(*load.config);
    t.GoOnline(0x49C1, {0x10A, 0x200, 0x300}); // 250 kbit/s, as the file says
    t.clock.AdvanceMs(2000);
    const OnlineData data = t.Fetch();
    ASSERT_TRUE(data.observedKind1);
    ASSERT_EQ(data.observedKind1->recordsRead, 3u);
    // The last 10A of the log counts 39 in byte 0, 975 ms after its first frame.
    const ObservedUpdateRecord& row0 = data.observedKind1->records[0];
    EXPECT_EQ(DataOf(row0)[0], 39);
    EXPECT_EQ(t.sim.GetFigures().framesSeen, 74u); // played once
}

} // namespace
} // namespace zarnsim
