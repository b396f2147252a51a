// Every exported function in every phase with good and bad arguments, called
// through the demo's loader: the documented status, and no crash.
#include "SimDllTestSupport.h"
#include "simulator/tests/support/CallsByPhase.h"

namespace simdll {
namespace {

using S = zarnsim::SimStatus;

// The table's calls made on the ZARNDLL_ functions, bound through the demo's
// loader.
using DllCalls = ExportedZarnApiCalls<S>;

class SimDllContract : public SimDllTest {};

TEST_F(SimDllContract, EveryFunctionInEveryPhase) {
    // In the order of the table's expected statuses.
    const Phase phases[zarnsim::kCallPhaseCount] = {Phase::Uninitialised, Phase::Initialised,
                                                    Phase::Opened, Phase::Online};
    DllCalls calls;
    for (const zarnsim::PhaseCallCase& c : zarnsim::CallsByPhase()) {
        for (size_t p = 0; p < zarnsim::kCallPhaseCount; ++p) {
            SetUp();
            BringTo(phases[p]);
            const S status = c.run(calls);
            EXPECT_EQ(status, c.expected[p])
                << c.call << " in phase " << p << ": got " << zarnsim::StatusName(status);
        }
    }
}

TEST_F(SimDllContract, RefusedCallsChangeNothing) {
    // A second Init and a Deinit while open are refused; the interface stays
    // open and online as before, and a fetch still works.
    BringTo(Phase::Online);
    EXPECT_EQ(AsStatus(ZARNDLL_Init("ZARN32.DLL")), S::AlreadyInitialised);
    EXPECT_EQ(AsStatus(ZARNDLL_Deinit()), S::AlreadyOpened);
    EXPECT_EQ(AsStatus(ZARNDLL_Close()), S::AlreadyOnline);
    EXPECT_EQ(AsStatus(ZARNDLL_ReleaseOnlineData()), S::NoBufferHeld);
    EXPECT_EQ(Fetch().status, S::Ok);
    EXPECT_EQ(AsStatus(ZARNDLL_GoOffline(0)), S::Ok);
    EXPECT_EQ(AsStatus(ZARNDLL_Close()), S::Ok);
    EXPECT_EQ(AsStatus(ZARNDLL_Deinit()), S::Ok);
}

TEST_F(SimDllContract, ConfiguredOpenStatusIsReturned) {
    UseConfig("open_status = 9\n");
    BringTo(Phase::Initialised);
    int32_t handle = 0;
    EXPECT_EQ(ZARNDLL_Open(5, 0, 0, 0, &handle), 9);
    EXPECT_EQ(AsStatus(ZARNDLL_Deinit()), S::Ok); // still only initialised
}

TEST_F(SimDllContract, FaultyConfigurationFailsOpenWithoutCrashing) {
    const char* faulty[] = {
        "bus_bitrate = fast\n",
        "no_such_key = 1\n",
        "replay = missing_zarnapi_sim.log\n",
    };
    for (const char* text : faulty) {
        SetUp();
        UseConfig(text);
        BringTo(Phase::Initialised);
        int32_t handle = 0;
        EXPECT_EQ(AsStatus(ZARNDLL_Open(5, 0, 0, 0, &handle)), S::ConfigError) << text;
    }
}

TEST_F(SimDllContract, ConfiguredFetchAndRequestFailures) {
    UseConfig("fail_get_online_data_every = 2\nfail_define_request = 1\n");
    BringTo(Phase::Online);
    EXPECT_EQ(Fetch().status, S::Ok);
    EXPECT_EQ(Fetch().status, S::InjectedFailure);
    EXPECT_EQ(AsStatus(ZARNDLL_DefineRequest(0x101, 0xFE, 0xA9, 1)), S::InjectedFailure);
}

} // namespace
} // namespace simdll
