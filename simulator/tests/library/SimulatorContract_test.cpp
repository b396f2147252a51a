// Every call in every phase with good and bad arguments: the status it returns
// and that a refused call leaves the phase as it was.
#include <gtest/gtest.h>

#include <random>

#include "simulator/tests/support/CallsByPhase.h"
#include "simulator/tests/support/SimTestSupport.h"

namespace zarnsim {
namespace {

using Phase = Simulator::Phase;
using S = SimStatus;

// In the order of the table's expected statuses.
const Phase kPhases[kCallPhaseCount] = {Phase::Uninitialised, Phase::Initialised, Phase::Opened,
                                        Phase::Online};

void BringTo(SimulatorUnderTest& t, Phase phase) {
    if (phase == Phase::Uninitialised) {
        return;
    }
    if (phase == Phase::Initialised) {
        t.sim.Init("ZARN32.DLL");
        return;
    }
    t.Download(0x49C0, {0x10A, 0x200, 0x300});
    if (phase == Phase::Online) {
        t.sim.GoOnline();
    }
}

const OnlineParameterRecord kParameters = MakeOnlineParameterRecord();

SimStatus Fetch(Simulator& sim) {
    const uint8_t* buffer = nullptr;
    uint16_t count = 0;
    return sim.GetOnlineData(&buffer, &count);
}

// The phase a successful call moves to.
Phase PhaseAfterSuccess(const std::string& call, Phase before) {
    if (call == "Init" || call == "Close") {
        return Phase::Initialised;
    }
    if (call == "Deinit") {
        return Phase::Uninitialised;
    }
    if (call == "Open" || call == "GoOffline") {
        return Phase::Opened;
    }
    if (call == "GoOnline") {
        return Phase::Online;
    }
    return before;
}

TEST(SimulatorContract, EveryCallInEveryPhase) {
    for (const PhaseCallCase& c : CallsByPhase()) {
        for (size_t p = 0; p < kCallPhaseCount; ++p) {
            SimulatorUnderTest t;
            BringTo(t, kPhases[p]);
            ASSERT_EQ(t.sim.CurrentPhase(), kPhases[p]);
            const SimStatus status = c.run(t.sim);
            EXPECT_EQ(status, c.expected[p])
                << c.call << " in phase " << p << ": got " << StatusName(status);
            const Phase expectedPhase =
                status == S::Ok ? PhaseAfterSuccess(c.call, kPhases[p]) : kPhases[p];
            EXPECT_EQ(t.sim.CurrentPhase(), expectedPhase) << c.call << " in phase " << p;
            t.sim.ReleaseOnlineData();
        }
    }
}

TEST(SimulatorContract, GoOnlineNeedsBusTimingAndSendFrameATransmitFrame) {
    SimulatorUnderTest t;
    int32_t handle = 0;
    t.sim.Init("ZARN32.DLL");
    ASSERT_EQ(t.sim.Open(5, 0, 0, 0, &handle), S::Ok);
    EXPECT_EQ(handle, 1);
    EXPECT_EQ(t.sim.GoOnline(), S::NoBusTiming);
    EXPECT_EQ(t.sim.CurrentPhase(), Phase::Opened);
    ASSERT_EQ(t.sim.SetBusTiming(3, 0x49C0), S::Ok);
    ASSERT_EQ(t.sim.GoOnline(), S::Ok);
    EXPECT_EQ(t.sim.SendFrame(0, 1), S::NoTransmitFrame);
    // Closing forgets the settings: after a new open the timing is needed again.
    ASSERT_EQ(t.sim.GoOffline(0), S::Ok);
    ASSERT_EQ(t.sim.Close(), S::Ok);
    ASSERT_EQ(t.sim.Open(5, 0, 0, 0, &handle), S::Ok);
    EXPECT_EQ(t.sim.GoOnline(), S::NoBusTiming);
}

TEST(SimulatorContract, RequestDataMustFollowItsRequest) {
    SimulatorUnderTest t;
    BringTo(t, Phase::Online);
    ASSERT_EQ(t.sim.DefineRequest(0x101, 0xFE, 0xA9, 1), S::Ok);
    EXPECT_EQ(t.sim.SetPeriodicRequest(1, 2000), S::RequestNotDefined);
    EXPECT_EQ(t.sim.DefineRequestData(0x102, 0xFE, 0x81, 0, 0, 0, 0x12), S::RequestNotDefined);
    EXPECT_EQ(t.sim.DefineRequestData(0x101, 0xFD, 0x81, 0, 0, 0, 0x12), S::RequestNotDefined);
    ASSERT_EQ(t.sim.DefineRequestData(0x101, 0xFE, 0x81, 0, 0, 0, 0x12), S::Ok);
    EXPECT_EQ(t.sim.SetPeriodicRequest(1, 2000), S::Ok);
}

struct ConfiguredFailureCase {
    const char* what;
    void (*configure)(SimConfig&);
    SimStatus openStatus;
    SimStatus defineRequest;
    SimStatus defineRequestData;
};

TEST(SimulatorContract, ConfiguredFailures) {
    const ConfiguredFailureCase cases[] = {
        {"none", [](SimConfig&) {}, S::Ok, S::Ok, S::Ok},
        {"open status 7", [](SimConfig& c) { c.openStatus = 7; }, static_cast<S>(7), S::NotOnline,
         S::NotOnline},
        {"define request", [](SimConfig& c) { c.failDefineRequest = true; }, S::Ok,
         S::InjectedFailure, S::RequestNotDefined},
        {"define request data", [](SimConfig& c) { c.failDefineRequestData = true; }, S::Ok, S::Ok,
         S::InjectedFailure},
    };
    for (const ConfiguredFailureCase& c : cases) {
        SimConfig config;
        c.configure(config);
        SimulatorUnderTest t(config);
        t.sim.Init("ZARN32.DLL");
        int32_t handle = 0;
        EXPECT_EQ(t.sim.Open(5, 0, 0, 0, &handle), c.openStatus) << c.what;
        t.Download(0x49C0, {});
        t.sim.GoOnline();
        EXPECT_EQ(t.sim.DefineRequest(0x101, 0xFE, 0xA9, 1), c.defineRequest) << c.what;
        EXPECT_EQ(t.sim.DefineRequestData(0x101, 0xFE, 0x81, 0, 0, 0, 0x12), c.defineRequestData)
            << c.what;
    }
}

TEST(SimulatorContract, EveryThirdFetchFailsWhenConfigured) {
    SimConfig config;
    config.failGetOnlineDataEvery = 3;
    SimulatorUnderTest t(config);
    BringTo(t, Phase::Online);
    const SimStatus expected[] = {S::Ok, S::Ok, S::InjectedFailure,
                                  S::Ok, S::Ok, S::InjectedFailure};
    for (SimStatus status : expected) {
        EXPECT_EQ(Fetch(t.sim), status);
        EXPECT_EQ(t.sim.ReleaseOnlineData(), status == S::Ok ? S::Ok : S::NoBufferHeld);
    }
}

TEST(SimulatorContract, FaultyConfigurationFailsOpen) {
    Simulator sim([] { return uint64_t{0}; },
                  [] {
                      return ConfigLoad{std::nullopt, {"x.ini", 3, "unknown key 'a'"}};
                  });
    ASSERT_EQ(sim.Init("ZARN32.DLL"), S::Ok);
    int32_t handle = 0;
    EXPECT_EQ(sim.Open(5, 0, 0, 0, &handle), S::ConfigError);
    EXPECT_EQ(sim.CurrentPhase(), Phase::Initialised);
    EXPECT_EQ(handle, 0);
}

// Calls in random order with random values: no crash, no sanitizer report,
// and every buffer handed out reads back whole.
TEST(SimulatorContract, RandomCallsNeverBreakTheBuffer) {
    std::mt19937 random(12345);
    SimConfig config;
    config.busBitRate = 1000000;
    SimulatorUnderTest t(config);
    const auto pick = [&](std::initializer_list<int32_t> values) {
        std::uniform_int_distribution<size_t> index(0, values.size() - 1);
        return *(values.begin() + static_cast<std::ptrdiff_t>(index(random)));
    };
    const TransmitFrameRecord transmit = MakeTransmitFrameRecord();
    size_t buffersRead = 0;
    for (int step = 0; step < 20000; ++step) {
        t.clock.AdvanceMs(static_cast<uint64_t>(pick({0, 1, 7, 100, 2500})));
        const uint8_t row = static_cast<uint8_t>(pick({0, 5, 16, 17, 19, 20, 255}));
        int32_t handle = 0;
        switch (pick({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18})) {
        case 0:
            t.sim.Init(pick({0, 1}) ? "ZARN32.DLL" : nullptr);
            break;
        case 1:
            t.sim.Deinit();
            break;
        case 2:
            t.sim.Open(5, 0, 0, 0, pick({0, 1}) ? &handle : nullptr);
            break;
        case 3:
            t.sim.Close();
            break;
        case 4:
            t.sim.SetGlobalParameters(pick({49000, -1}), 49000, 1000);
            break;
        case 5:
            t.sim.SetBusTiming(pick({-1, 0, 3, 9}),
                               static_cast<uint32_t>(pick({0x49C0, 0x1440, 0x7FDF, 0xFFFF, 0})));
            break;
        case 6:
            t.sim.SetBusMode(pick({-5, 0, 2, 4}));
            break;
        case 7:
            t.sim.SetOnlineParameters(pick({0, 1}), pick({0, 1}) ? &kParameters : nullptr);
            break;
        case 8:
            t.sim.DefineTransmitFrame(pick({0, 1}), pick({0, 1}) ? &transmit : nullptr);
            break;
        case 9:
            t.sim.SendFrame(pick({0, 1}), pick({0, 1, 16, 17, 1000}));
            break;
        case 10:
            t.sim.ClearObservedFrames(pick({0, 1}));
            break;
        case 11:
            t.sim.AddObservedFrame(
                0, pick({0, 1}) ? &row : nullptr,
                EncodeStdIdentifier(static_cast<uint32_t>(pick({0x10A, 0x200, 0x300, 0x7FF}))), 0,
                0, 0);
            break;
        case 12:
            t.sim.GoOffline(pick({0, 1}));
            break;
        case 13:
            t.sim.GoOnline();
            break;
        case 14:
            t.sim.ReleaseOnlineData();
            break;
        case 15: {
            const uint8_t* buffer = nullptr;
            uint16_t count = 0;
            if (t.sim.GetOnlineData(&buffer, &count) == S::Ok) {
                const OnlineData data = ReadOnlineData(buffer, kMaxBufferSize, count);
                ASSERT_EQ(data.blocksTaken, count) << step;
                ASSERT_NE(data.end, ReadEnd::ShortBlock);
                ASSERT_NE(data.end, ReadEnd::PastEnd);
                ++buffersRead;
            }
            break;
        }
        case 16:
            t.sim.DefineRequestData(0x101, 0xFE, pick({0x81, 0x100}), 0, 0, 0, 0x12);
            break;
        case 17:
            t.sim.SetPeriodicRequest(pick({0, 1, 2}), pick({0, 10, 2000}));
            break;
        case 18:
            t.sim.DefineRequest(pick({0x101, 0x800}), 0xFE, 0xA9, 1);
            break;
        }
    }
    EXPECT_GT(buffersRead, 20u);
}

} // namespace
} // namespace zarnsim
