// OBD-II as the engine's unit answers it: the modes' answers byte for byte,
// and the engine's values changing with its running time.
#include <gtest/gtest.h>

#include <set>

#include "simulator/diagnostics/ObdService.h"
#include "simulator/tests/support/DiagnosticBytes.h"

namespace zarnsim::diag {
namespace {

constexpr uint64_t kSecond = 1'000'000'000;
// Start is not at zero, so the tests show that answers follow the time elapsed since Start and not
// the absolute time.
constexpr uint64_t kStartNs = 3 * kSecond;
// A missing answer is turned into this text, so it can be compared like any other answer string.
const char* const kNone = "none";

// The time defaults to the Start time, which means zero running time.
std::string Ask(ObdService& obd, const char* request, uint64_t nowNs = kStartNs) {
    const std::optional<std::vector<uint8_t>> answer = obd.Handle(Bytes(request), nowNs);
    return answer ? ByteText(*answer) : kNone;
}

TEST(ObdService, AnswersEachModeExactly) {
    // Ask defaults to the Start time, so the engine values expected here are those at zero elapsed
    // time.
    const EngineReadings engine = EngineAt(0);
    // The quarter-rpm value is sent high byte first; for example, 3200 becomes 0C 80.
    const std::string speedAndRpm =
        ByteText({0x41, 0x0D, engine.speedKmh, 0x0C, static_cast<uint8_t>(engine.quarterRpm >> 8),
                  static_cast<uint8_t>(engine.quarterRpm & 0xFF)});
    const struct {
        const char* request;
        std::string answer;
    } cases[] = {
        {"01 00", "41 00 88 18 00 00"},
        {"01 01", "41 01 82 07 00 00"},
        {"01 05", "41 05 3C"}, // 20 degrees, cold
        {"01 0D 0C", speedAndRpm},
        {"01 00 42 01", "41 00 88 18 00 00 01 82 07 00 00"}, // 42 unsupported: left out
        {"01 42", kNone},
        {"01 20", kNone},
        {"01", "7F 01 13"},
        {"01 00 01 05 0C 0D 00 01", "7F 01 13"}, // more than six PIDs
        {"03", "43 02 03 01 04 20"},
        {"03 00", "7F 03 13"},
        {"09 00", "49 00 40 00 00 00"},
        {"09 02", "49 02 01 5A 41 52 4E 41 50 49 30 53 49 4D 30 30 30 30 30 31"},
        {"09 04", kNone},
        {"09", "7F 09 13"},
        {"02 00 00", "7F 02 11"},
        {"07", "7F 07 11"},
        {"0A", "7F 0A 11"},
    };
    // Each case gets fresh fault memory and a freshly started service, so no request affects
    // another.
    for (const auto& c : cases) {
        FaultMemory faults({0x0301, 0x0420});
        ObdService obd(faults, "ZARNAPI0SIM000001");
        obd.Start(kStartNs);
        EXPECT_EQ(Ask(obd, c.request), c.answer) << c.request;
    }
}

// The first status byte drops to 00 once cleared, and mode 03 then reports a count of zero. A
// clear with any extra byte is refused with 13.
TEST(ObdService, ClearTurnsTheLampOffAndEmptiesModeThree) {
    FaultMemory faults({0x0301, 0x0420});
    ObdService obd(faults, "ZARNAPI0SIM000001");
    EXPECT_EQ(Ask(obd, "04"), "44");
    EXPECT_EQ(Ask(obd, "01 01"), "41 01 00 07 00 00");
    EXPECT_EQ(Ask(obd, "03"), "43 00");
    EXPECT_EQ(Ask(obd, "04 00"), "7F 04 13");
}

TEST(ObdService, EngineValuesChangeAsARunningEngineWould) {
    std::set<uint16_t> rpms;
    std::set<uint8_t> speeds;
    // This starts below any reading, so the first warm-up check always passes.
    int previousCoolant = -100;
    for (uint64_t s = 0; s <= 300; ++s) {
        const EngineReadings engine = EngineAt(s * kSecond);
        EXPECT_GE(engine.quarterRpm, 800 * 4) << s;
        EXPECT_LE(engine.quarterRpm, 3500 * 4) << s;
        EXPECT_GE(engine.speedKmh, 20) << s;
        EXPECT_LE(engine.speedKmh, 100) << s;
        EXPECT_GE(engine.coolantCelsius, previousCoolant) << s; // warms up, never cools
        EXPECT_LE(engine.coolantCelsius, 90) << s;
        previousCoolant = engine.coolantCelsius;
        rpms.insert(engine.quarterRpm);
        speeds.insert(engine.speedKmh);
    }
    // These checks ask for variety over the run, not just staying within range.
    EXPECT_GT(rpms.size(), 20u);
    EXPECT_GT(speeds.size(), 10u);
    EXPECT_EQ(EngineAt(300 * kSecond).coolantCelsius, 90);
    // The answers follow the running time from Start.
    FaultMemory faults({});
    ObdService obd(faults, "ZARNAPI0SIM000001");
    obd.Start(kStartNs);
    // The coolant byte carries the standard offset of 40, so 0x82 = 130 reads as 90 °C.
    EXPECT_EQ(Ask(obd, "01 05", kStartNs + 200 * kSecond), "41 05 82"); // 90 degrees
    // Two times ten seconds apart into the run must give different rpm answers.
    EXPECT_NE(Ask(obd, "01 0C", kStartNs + 10 * kSecond),
              Ask(obd, "01 0C", kStartNs + 20 * kSecond));
}

} // namespace
} // namespace zarnsim::diag
