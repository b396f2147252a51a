// Every exported function in every phase with good and bad arguments, called
// through the demo's loader: the documented status, and no crash.
#include "SimDllTestSupport.h"
#include "simulator/tests/CallsByPhase.h"

namespace simdll {
namespace {

using S = zarnsim::SimStatus;

// The table's calls made on the ZARNDLL_ functions, bound through the demo's
// loader.
class DllCalls : public zarnsim::LibraryCalls {
  public:
    S Init(const char* libraryName) override { return AsStatus(ZARNDLL_Init(libraryName)); }
    S Deinit() override { return AsStatus(ZARNDLL_Deinit()); }
    S Open(int32_t hardwareType, int32_t param1, int32_t param2, int32_t param3,
           int32_t* handle) override {
        return AsStatus(ZARNDLL_Open(hardwareType, param1, param2, param3, handle));
    }
    S Close() override { return AsStatus(ZARNDLL_Close()); }
    S SetGlobalParameters(int32_t first, int32_t second, int32_t third) override {
        return AsStatus(ZARNDLL_SetGlobalParameters(first, second, third));
    }
    S SetBusTiming(int32_t busMode, uint32_t bitTimingWord) override {
        return AsStatus(ZARNDLL_SetBusTiming(busMode, bitTimingWord));
    }
    S SetBusMode(int32_t busMode) override { return AsStatus(ZARNDLL_SetBusMode(busMode)); }
    S SetOnlineParameters(int32_t channel, const OnlineParameterRecord* parameters) override {
        return AsStatus(ZARNDLL_SetOnlineParameters(channel, parameters));
    }
    S DefineTransmitFrame(int32_t channel, const TransmitFrameRecord* frame) override {
        return AsStatus(ZARNDLL_DefineTransmitFrame(channel, frame));
    }
    S SendFrame(int32_t channel, int32_t count) override {
        return AsStatus(ZARNDLL_SendFrame(channel, count));
    }
    S ClearObservedFrames(int32_t channel) override {
        return AsStatus(ZARNDLL_ClearObservedFrames(channel));
    }
    S AddObservedFrame(int32_t channel, const uint8_t* rowIndex, uint32_t identifierWord,
                       int32_t reserved1, int32_t reserved2, int32_t reserved3) override {
        return AsStatus(ZARNDLL_AddObservedFrame(channel, rowIndex, identifierWord, reserved1,
                                                 reserved2, reserved3));
    }
    S GoOffline(int32_t channel) override { return AsStatus(ZARNDLL_GoOffline(channel)); }
    S GoOnline() override { return AsStatus(ZARNDLL_GoOnline()); }
    S ReleaseOnlineData() override { return AsStatus(ZARNDLL_ReleaseOnlineData()); }
    S GetOnlineData(const uint8_t** buffer, uint16_t* blockCount) override {
        return AsStatus(ZARNDLL_GetOnlineData(buffer, blockCount));
    }
    S DefineRequestData(int32_t requestId, int32_t target, int32_t service, int32_t data1,
                        int32_t data2, int32_t data3, int32_t data4) override {
        return AsStatus(
            ZARNDLL_DefineRequestData(requestId, target, service, data1, data2, data3, data4));
    }
    S SetPeriodicRequest(int32_t enable, int32_t periodMs) override {
        return AsStatus(ZARNDLL_SetPeriodicRequest(enable, periodMs));
    }
    S DefineRequest(int32_t requestId, int32_t target, int32_t responseService,
                    int32_t mode) override {
        return AsStatus(ZARNDLL_DefineRequest(requestId, target, responseService, mode));
    }
};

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
