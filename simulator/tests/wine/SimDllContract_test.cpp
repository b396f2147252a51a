// Every exported function in every phase with good and bad arguments, called
// through the demo's loader: the documented status, and no crash.
#include <functional>
#include <vector>

#include "SimDllTestSupport.h"
#include "control/DemoRecords.h"

namespace simdll {
namespace {

using S = zarnsim::SimStatus;

const TransmitFrameRecord kTransmit = MakeTransmitFrameRecord();
const OnlineParameterRecord kParameters = MakeOnlineParameterRecord();
const uint8_t kRow0 = 0;
const uint8_t kRow20 = 20;

ZARN_STATUS FetchOnly() {
    const uint8_t* buffer = nullptr;
    uint16_t count = 0;
    return ZARNDLL_GetOnlineData(&buffer, &count);
}

struct ContractCase {
    const char* call;
    std::function<ZARN_STATUS()> run;
    S expected[4]; // uninitialised, initialised, opened (downloaded), online
};

const std::vector<ContractCase>& Cases() {
    static const std::vector<ContractCase> cases = {
        {"Init",
         [] { return ZARNDLL_Init("ZARN32.DLL"); },
         {S::Ok, S::AlreadyInitialised, S::AlreadyInitialised, S::AlreadyInitialised}},
        {"Init(null)",
         [] { return ZARNDLL_Init(nullptr); },
         {S::NullPointer, S::AlreadyInitialised, S::AlreadyInitialised, S::AlreadyInitialised}},
        {"Deinit",
         [] { return ZARNDLL_Deinit(); },
         {S::NotInitialised, S::Ok, S::AlreadyOpened, S::AlreadyOpened}},
        {"Open",
         [] {
             int32_t handle = 0;
             return ZARNDLL_Open(5, 0, 0, 0, &handle);
         },
         {S::NotInitialised, S::Ok, S::AlreadyOpened, S::AlreadyOpened}},
        {"Open(null)",
         [] { return ZARNDLL_Open(5, 0, 0, 0, nullptr); },
         {S::NotInitialised, S::NullPointer, S::AlreadyOpened, S::AlreadyOpened}},
        {"Close",
         [] { return ZARNDLL_Close(); },
         {S::NotInitialised, S::NotOpened, S::Ok, S::AlreadyOnline}},
        {"SetGlobalParameters",
         [] { return ZARNDLL_SetGlobalParameters(49000, 49000, 1000); },
         {S::NotInitialised, S::NotOpened, S::Ok, S::AlreadyOnline}},
        {"SetGlobalParameters(-1)",
         [] { return ZARNDLL_SetGlobalParameters(49000, -1, 1000); },
         {S::NotInitialised, S::NotOpened, S::ArgumentOutOfRange, S::AlreadyOnline}},
        {"SetBusTiming",
         [] { return ZARNDLL_SetBusTiming(3, 0x1440); },
         {S::NotInitialised, S::NotOpened, S::Ok, S::AlreadyOnline}},
        {"SetBusTiming(0x10000)",
         [] { return ZARNDLL_SetBusTiming(3, 0x10000); },
         {S::NotInitialised, S::NotOpened, S::ArgumentOutOfRange, S::AlreadyOnline}},
        {"SetBusMode",
         [] { return ZARNDLL_SetBusMode(1); },
         {S::NotInitialised, S::NotOpened, S::Ok, S::AlreadyOnline}},
        {"SetBusMode(4)",
         [] { return ZARNDLL_SetBusMode(4); },
         {S::NotInitialised, S::NotOpened, S::ArgumentOutOfRange, S::AlreadyOnline}},
        {"SetOnlineParameters",
         [] { return ZARNDLL_SetOnlineParameters(0, &kParameters); },
         {S::NotInitialised, S::NotOpened, S::Ok, S::AlreadyOnline}},
        {"SetOnlineParameters(null)",
         [] { return ZARNDLL_SetOnlineParameters(0, nullptr); },
         {S::NotInitialised, S::NotOpened, S::NullPointer, S::AlreadyOnline}},
        {"DefineTransmitFrame",
         [] { return ZARNDLL_DefineTransmitFrame(0, &kTransmit); },
         {S::NotInitialised, S::NotOpened, S::Ok, S::AlreadyOnline}},
        {"DefineTransmitFrame(channel 2)",
         [] { return ZARNDLL_DefineTransmitFrame(2, &kTransmit); },
         {S::NotInitialised, S::NotOpened, S::ArgumentOutOfRange, S::AlreadyOnline}},
        {"DefineTransmitFrame(null)",
         [] { return ZARNDLL_DefineTransmitFrame(0, nullptr); },
         {S::NotInitialised, S::NotOpened, S::NullPointer, S::AlreadyOnline}},
        {"ClearObservedFrames",
         [] { return ZARNDLL_ClearObservedFrames(0); },
         {S::NotInitialised, S::NotOpened, S::Ok, S::AlreadyOnline}},
        {"AddObservedFrame",
         [] { return ZARNDLL_AddObservedFrame(0, &kRow0, 0x4021, 0, 0, 0); },
         {S::NotInitialised, S::NotOpened, S::Ok, S::AlreadyOnline}},
        {"AddObservedFrame(null)",
         [] { return ZARNDLL_AddObservedFrame(0, nullptr, 0x4021, 0, 0, 0); },
         {S::NotInitialised, S::NotOpened, S::NullPointer, S::AlreadyOnline}},
        {"AddObservedFrame(row 20)",
         [] { return ZARNDLL_AddObservedFrame(0, &kRow20, 0x4021, 0, 0, 0); },
         {S::NotInitialised, S::NotOpened, S::ArgumentOutOfRange, S::AlreadyOnline}},
        {"GoOnline",
         [] { return ZARNDLL_GoOnline(); },
         {S::NotInitialised, S::NotOpened, S::Ok, S::AlreadyOnline}},
        {"GoOffline",
         [] { return ZARNDLL_GoOffline(0); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::Ok}},
        {"GoOffline(channel 1)",
         [] { return ZARNDLL_GoOffline(1); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::ArgumentOutOfRange}},
        {"SendFrame",
         [] { return ZARNDLL_SendFrame(0, 1); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::Ok}},
        {"SendFrame(count -1)",
         [] { return ZARNDLL_SendFrame(0, -1); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::ArgumentOutOfRange}},
        {"GetOnlineData", FetchOnly, {S::NotOnline, S::NotOnline, S::NotOnline, S::Ok}},
        {"GetOnlineData(null count)",
         [] {
             const uint8_t* buffer = nullptr;
             return ZARNDLL_GetOnlineData(&buffer, nullptr);
         },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::NullPointer}},
        {"ReleaseOnlineData",
         [] { return ZARNDLL_ReleaseOnlineData(); },
         {S::NoBufferHeld, S::NoBufferHeld, S::NoBufferHeld, S::NoBufferHeld}},
        {"DefineRequest",
         [] { return ZARNDLL_DefineRequest(0x101, 0xFE, 0xA9, 1); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::Ok}},
        {"DefineRequest(target 0x100)",
         [] { return ZARNDLL_DefineRequest(0x101, 0x100, 0xA9, 1); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::ArgumentOutOfRange}},
        {"DefineRequestData(undefined)",
         [] { return ZARNDLL_DefineRequestData(0x101, 0xFE, 0x81, 0, 0, 0, 0x12); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::RequestNotDefined}},
        {"SetPeriodicRequest(on, undefined)",
         [] { return ZARNDLL_SetPeriodicRequest(1, 2000); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::RequestNotDefined}},
        {"SetPeriodicRequest(off)",
         [] { return ZARNDLL_SetPeriodicRequest(0, 0); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::Ok}},
        {"SetPeriodicRequest(-1)",
         [] { return ZARNDLL_SetPeriodicRequest(-1, 2000); },
         {S::NotOnline, S::NotOnline, S::NotOnline, S::ArgumentOutOfRange}},
    };
    return cases;
}

class SimDllContract : public SimDllTest {};

TEST_F(SimDllContract, EveryFunctionInEveryPhase) {
    const Phase phases[] = {Phase::Uninitialised, Phase::Initialised, Phase::Opened, Phase::Online};
    for (const ContractCase& c : Cases()) {
        for (size_t p = 0; p < 4; ++p) {
            SetUp();
            BringTo(phases[p]);
            const S status = AsStatus(c.run());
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
