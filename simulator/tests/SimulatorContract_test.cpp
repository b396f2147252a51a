// Every call in every phase with good and bad arguments: the status it returns
// and that a refused call leaves the phase as it was.
#include <gtest/gtest.h>

#include <random>

#include "simulator/tests/CallsByPhase.h"
#include "simulator/tests/SimTestSupport.h"

namespace zarnsim {
namespace {

using Phase = Simulator::Phase;
using S = SimStatus;

// In the order of the table's expected statuses.
const Phase kPhases[kCallPhaseCount] = {Phase::Uninitialised, Phase::Initialised, Phase::Opened,
                                        Phase::Online};

// Builds the requested phase from a fresh simulator by replaying the calls that lead to it.
// Uninitialised needs no call, and Initialised needs only Init. Opened and Online both go through
// t.Download; Online then adds GoOnline. No status is checked here, because the caller asserts the
// phase that results.
void BringTo(SimulatorUnderTest& t, Phase phase) {
    if (phase == Phase::Uninitialised) {
        return;
    }
    if (phase == Phase::Initialised) {
        t.sim.Init("ZARN32.DLL");
        return;
    }
    // The timing word 0x49C0 and the three identifiers are the same for Opened and Online, so the
    // two phases differ only by the GoOnline that follows.
    t.Download(0x49C0, {0x10A, 0x200, 0x300});
    if (phase == Phase::Online) {
        t.sim.GoOnline();
    }
}

// Built once and shared by the random test, which passes its bytes to SetOnlineParameters or
// passes null in their place.
const OnlineParameterRecord kParameters = MakeOnlineParameterRecord();

// The table's calls made on the simulator object.
class SimulatorCalls : public LibraryCalls {
  public:
    // Holds only a reference, so the simulator must outlive this object; in the phase test both
    // live within one loop iteration, and t is declared first.
    explicit SimulatorCalls(Simulator& sim) : m_sim(sim) {}
    SimStatus Init(const char* libraryName) override { return m_sim.Init(libraryName); }
    SimStatus Deinit() override { return m_sim.Deinit(); }
    SimStatus Open(int32_t hardwareType, int32_t param1, int32_t param2, int32_t param3,
                   int32_t* handle) override {
        return m_sim.Open(hardwareType, param1, param2, param3, handle);
    }
    SimStatus Close() override { return m_sim.Close(); }
    SimStatus SetGlobalParameters(int32_t first, int32_t second, int32_t third) override {
        return m_sim.SetGlobalParameters(first, second, third);
    }
    SimStatus SetBusTiming(int32_t busMode, uint32_t bitTimingWord) override {
        return m_sim.SetBusTiming(busMode, bitTimingWord);
    }
    SimStatus SetBusMode(int32_t busMode) override { return m_sim.SetBusMode(busMode); }
    SimStatus SetOnlineParameters(int32_t channel,
                                  const OnlineParameterRecord* parameters) override {
        // The table passes a whole record or null, and the simulator takes raw bytes, so a null
        // record stays null; this lets the table cover the null-argument case.
        return m_sim.SetOnlineParameters(channel, parameters ? parameters->bytes : nullptr);
    }
    SimStatus DefineTransmitFrame(int32_t channel, const TransmitFrameRecord* frame) override {
        // A null frame record is forwarded as null, as for the online parameters.
        return m_sim.DefineTransmitFrame(channel, frame ? frame->bytes : nullptr);
    }
    SimStatus SendFrame(int32_t channel, int32_t count) override {
        return m_sim.SendFrame(channel, count);
    }
    SimStatus ClearObservedFrames(int32_t channel) override {
        return m_sim.ClearObservedFrames(channel);
    }
    SimStatus AddObservedFrame(int32_t channel, const uint8_t* rowIndex, uint32_t identifierWord,
                               int32_t reserved1, int32_t reserved2, int32_t reserved3) override {
        return m_sim.AddObservedFrame(channel, rowIndex, identifierWord, reserved1, reserved2,
                                      reserved3);
    }
    SimStatus GoOffline(int32_t channel) override { return m_sim.GoOffline(channel); }
    SimStatus GoOnline() override { return m_sim.GoOnline(); }
    SimStatus ReleaseOnlineData() override { return m_sim.ReleaseOnlineData(); }
    SimStatus GetOnlineData(const uint8_t** buffer, uint16_t* blockCount) override {
        return m_sim.GetOnlineData(buffer, blockCount);
    }
    SimStatus DefineRequestData(int32_t requestId, int32_t target, int32_t service, int32_t data1,
                                int32_t data2, int32_t data3, int32_t data4) override {
        return m_sim.DefineRequestData(requestId, target, service, data1, data2, data3, data4);
    }
    SimStatus SetPeriodicRequest(int32_t enable, int32_t periodMs) override {
        return m_sim.SetPeriodicRequest(enable, periodMs);
    }
    SimStatus DefineRequest(int32_t requestId, int32_t target, int32_t responseService,
                            int32_t mode) override {
        return m_sim.DefineRequest(requestId, target, responseService, mode);
    }

  private:
    // Not owned; every call above forwards to this simulator unchanged.
    Simulator& m_sim;
};

// Only the status matters here, so the buffer pointer and block count are thrown away. A
// successful fetch still leaves a buffer held until ReleaseOnlineData.
SimStatus Fetch(Simulator& sim) {
    const uint8_t* buffer = nullptr;
    uint16_t count = 0;
    return sim.GetOnlineData(&buffer, &count);
}

// The phase a successful call moves to.
Phase PhaseAfterSuccess(const std::string& call, Phase before) {
    // Init and Close both lead to Initialised, so a successful Close from Opened is expected to
    // land there.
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
    // Any call not named above keeps the phase; for example, a successful SendFrame in Online
    // stays in Online.
    return before;
}

// Each table case runs in each of the four phases on its own fresh SimulatorUnderTest, so no call
// sees state left by an earlier one. Index p selects both the phase and the expected status, which
// is why kPhases must follow the table's column order.
TEST(SimulatorContract, EveryCallInEveryPhase) {
    for (const PhaseCallCase& c : CallsByPhase()) {
        for (size_t p = 0; p < kCallPhaseCount; ++p) {
            SimulatorUnderTest t;
            BringTo(t, kPhases[p]);
            // A fatal assert, because if BringTo missed its phase, every status compared below
            // would belong to a different column.
            ASSERT_EQ(t.sim.CurrentPhase(), kPhases[p]);
            SimulatorCalls calls(t.sim);
            const SimStatus status = c.run(calls);
            EXPECT_EQ(status, c.expected[p])
                << c.call << " in phase " << p << ": got " << StatusName(status);
            // A refused call must leave the phase untouched. A successful one must move it as
            // PhaseAfterSuccess says; for example, if Deinit returns Ok from Online, the phase
            // must become Uninitialised.
            const Phase expectedPhase =
                status == S::Ok ? PhaseAfterSuccess(c.call, kPhases[p]) : kPhases[p];
            EXPECT_EQ(t.sim.CurrentPhase(), expectedPhase) << c.call << " in phase " << p;
            // Hands back any buffer a case may have fetched. Its status is not checked, since it
            // returns NoBufferHeld when nothing is held.
            t.sim.ReleaseOnlineData();
        }
    }
}

// One sequence on one simulator. Open returns handle 1, and GoOnline is refused with NoBusTiming
// until SetBusTiming succeeds, leaving the phase at Opened. Once online, SendFrame is refused
// until a transmit frame has been defined.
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

// DefineRequestData must name both the request id and the target of the defined request. Here
// 0x102 fails on the id and 0xFD fails on the target. SetPeriodicRequest is refused until matching
// data exists, even though the request itself is defined.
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

// One configured failure. what labels the case in messages, and configure changes a default
// SimConfig. The three statuses are what Open, DefineRequest and DefineRequestData must return
// under that configuration.
struct ConfiguredFailureCase {
    const char* what;
    void (*configure)(SimConfig&);
    SimStatus openStatus;
    SimStatus defineRequest;
    SimStatus defineRequestData;
};

TEST(SimulatorContract, ConfiguredFailures) {
    // Tracing the rows: with openStatus 7, Open returns status 7, and both request calls then
    // answer NotOnline. When DefineRequest is made to fail, the data call that follows answers
    // RequestNotDefined, because no request was recorded. With failDefineRequestData, only the
    // last call fails.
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
        // The Download and GoOnline statuses are not checked, so the same sequence runs for every
        // case; only Open and the two request calls are compared.
        t.Download(0x49C0, {});
        t.sim.GoOnline();
        EXPECT_EQ(t.sim.DefineRequest(0x101, 0xFE, 0xA9, 1), c.defineRequest) << c.what;
        EXPECT_EQ(t.sim.DefineRequestData(0x101, 0xFE, 0x81, 0, 0, 0, 0x12), c.defineRequestData)
            << c.what;
    }
}

// With failGetOnlineDataEvery set to 3, the third and sixth fetches fail and the others succeed.
// The releases in between do not shift that count.
TEST(SimulatorContract, EveryThirdFetchFailsWhenConfigured) {
    SimConfig config;
    config.failGetOnlineDataEvery = 3;
    SimulatorUnderTest t(config);
    BringTo(t, Phase::Online);
    const SimStatus expected[] = {S::Ok, S::Ok, S::InjectedFailure,
                                  S::Ok, S::Ok, S::InjectedFailure};
    for (SimStatus status : expected) {
        EXPECT_EQ(Fetch(t.sim), status);
        // After a successful fetch a buffer is held, so the release returns Ok; after an injected
        // failure nothing is held, so it returns NoBufferHeld.
        EXPECT_EQ(t.sim.ReleaseOnlineData(), status == S::Ok ? S::Ok : S::NoBufferHeld);
    }
}

// The simulator is built from two callables. The second returns a ConfigLoad that has no
// configuration and an error entry holding a file name, a number and a message.
TEST(SimulatorContract, FaultyConfigurationFailsOpen) {
    Simulator sim([] { return uint64_t{0}; },
                  [] {
                      return ConfigLoad{std::nullopt, {"x.ini", 3, "unknown key 'a'"}};
                  });
    // Init still succeeds; the faulty load shows up only when Open is called.
    ASSERT_EQ(sim.Init("ZARN32.DLL"), S::Ok);
    int32_t handle = 0;
    EXPECT_EQ(sim.Open(5, 0, 0, 0, &handle), S::ConfigError);
    EXPECT_EQ(sim.CurrentPhase(), Phase::Initialised);
    // A refused Open leaves the handle as the caller set it, and the phase stays Initialised.
    EXPECT_EQ(handle, 0);
}

// Calls in random order with random values: no crash, no sanitizer report,
// and every buffer handed out reads back whole.
TEST(SimulatorContract, RandomCallsNeverBreakTheBuffer) {
    // The fixed seed makes every run draw the same 20000 calls, so a failing step number can be
    // reproduced.
    std::mt19937 random(12345);
    SimConfig config;
    config.busBitRate = 1000000;
    SimulatorUnderTest t(config);
    // Draws uniformly from the listed values. Every call site passes a non-empty list, so
    // values.size() - 1 cannot wrap around.
    const auto pick = [&](std::initializer_list<int32_t> values) {
        std::uniform_int_distribution<size_t> index(0, values.size() - 1);
        return *(values.begin() + static_cast<std::ptrdiff_t>(index(random)));
    };
    const TransmitFrameRecord transmit = MakeTransmitFrameRecord();
    size_t buffersRead = 0;
    for (int step = 0; step < 20000; ++step) {
        // Steps of 0 ms to 2500 ms let some calls land at the same instant and others after long
        // gaps.
        t.clock.AdvanceMs(static_cast<uint64_t>(pick({0, 1, 7, 100, 2500})));
        const uint8_t row = static_cast<uint8_t>(pick({0, 5, 16, 17, 19, 20, 255}));
        int32_t handle = 0;
        // Nineteen choices, 0 to 18, each making one simulator call. Only GetOnlineData's result
        // is checked; every other status is ignored, and many calls are made in phases that refuse
        // them.
        switch (pick({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18})) {
        case 0:
            // Init gets a null library name half the time.
            t.sim.Init(pick({0, 1}) ? "ZARN32.DLL" : nullptr);
            break;
        case 1:
            t.sim.Deinit();
            break;
        case 2:
            // A null handle pointer is drawn half the time.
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
            t.sim.SetOnlineParameters(pick({0, 1}), pick({0, 1}) ? kParameters.bytes : nullptr);
            break;
        case 8:
            t.sim.DefineTransmitFrame(pick({0, 1}), pick({0, 1}) ? transmit.bytes : nullptr);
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
                // The returned buffer is read back within kMaxBufferSize bytes. It must yield
                // exactly count blocks and end neither on a short block nor past the end. The
                // buffer is not released here; case 14 releases it at random.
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
    // Requires more than 20 successful fetches, so the buffer checks above actually ran and did
    // not pass by never being reached.
    EXPECT_GT(buffersRead, 20u);
}

} // namespace
} // namespace zarnsim
