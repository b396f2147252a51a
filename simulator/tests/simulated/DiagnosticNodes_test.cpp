// The simulated units on the simulated bus as a tester meets them: its
// frames and the interface's reach them, their answers are frames of the bus
// (timed, arbitrated, carried to the tools), their timers are the bus's
// events, and a code a tester clears is gone from the periodic request's
// answers too, in the demo's trace.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/ByteOrder.h"
#include "simulator/simulated/SimulatedBus.h"
#include "simulator/tests/support/DiagnosticBytes.h"
#include "simulator/tests/support/RecordingSink.h"
#include "simulator/tests/support/SimTestSupport.h"

namespace zarnsim {
namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kT0 = 1'000 * kMs;
constexpr uint64_t kFrameNs = 270'000; // 135 bits of an 8-byte frame at 500 kbit/s

SimConfig QuietBus() {
    SimConfig config;
    config.virtualNodes = false;
    return config;
}

// A quiet simulated bus online at 500 kbit/s with a tool on it.
struct BusWithTester {
    explicit BusWithTester(const SimConfig& config = QuietBus(), bool receiving = true)
        : bus(config) {
        bus.Open(sink);
        bus.GoOnline(kT0, {500000, receiving});
    }
    void Tool(uint64_t atNs, uint32_t id, const char* data) {
        OutsideFrame frame;
        frame.frame = DataFrame(id, data);
        frame.client = 1;
        frame.readyNs = atNs;
        bus.SendToolFrame(frame, atNs);
    }
    // The frames the bus carried on the identifier, and their data as text.
    std::vector<TimedFrame> From(uint32_t id) { return FramesOn(sink.Frames(), id); }
    std::vector<std::string> TextsFrom(uint32_t id) {
        std::vector<std::string> texts;
        for (const TimedFrame& f : From(id)) {
            texts.push_back(FrameText(f.frame));
        }
        return texts;
    }

    test::RecordingSink sink;
    SimulatedBus bus;
};

using Texts = std::vector<std::string>;

TEST(DiagnosticNodes, AToolsRequestIsAnsweredByAFrameOfTheBus) {
    BusWithTester t;
    t.Tool(kT0, 0x7E0, "02 3E 00 CC CC CC CC CC");
    t.bus.AdvanceTo(kT0 + 10 * kMs);
    const std::vector<TimedFrame> frames = t.sink.Frames();
    ASSERT_EQ(frames.size(), 2u);
    const TimedFrame& request = frames[0];
    const TimedFrame& answer = frames[1];
    EXPECT_EQ(request.endNs, kT0 + kFrameNs);
    EXPECT_EQ(answer.frame.id, 0x7E8u);
    EXPECT_EQ(FrameText(answer.frame), "02 7E 00 CC CC CC CC CC");
    // Sent by the unit at once, timed at the bus's rate, heard as any node's.
    EXPECT_EQ(answer.endNs, request.endNs + kFrameNs);
    EXPECT_EQ(answer.frame.direction, FrameDirection::Received);
    EXPECT_EQ(answer.frame.role, TraceRole::None);
    EXPECT_EQ(answer.frame.outsideClient, 0u);
}

TEST(DiagnosticNodes, TransfersEndedShortAreSaidAtGoOfflineOnce) {
    BusWithTester t;
    // A first frame of 20 bytes whose consecutive frames never come (N_Cr),
    // and a request whose long answer gets no flow control (N_Bs).
    t.Tool(kT0, 0x7E0, "10 14 22 F1 90 F1 8C F1");
    t.Tool(kT0 + 2000 * kMs, 0x7E1, "03 22 F1 90 CC CC CC CC");
    t.bus.AdvanceTo(kT0 + 4000 * kMs);
    const OfflineEdge edge = t.bus.GoOffline(kT0 + 4000 * kMs);
    EXPECT_EQ(edge.said,
              (Texts{"unit 1 (7E0/7E8): 1 ISO-TP transfers ended short: 1 without its next frame "
                     "within 1 s (N_Cr)",
                     "unit 2 (7E1/7E9): 1 ISO-TP transfers ended short: 1 without the tester's "
                     "flow control within 1 s (N_Bs)"}));
    t.bus.GoOnline(kT0 + 5000 * kMs, {500000, true});
    EXPECT_TRUE(t.bus.GoOffline(kT0 + 6000 * kMs).said.empty()) << "said once";
}

TEST(DiagnosticNodes, UnitsAnswerInTurnByArbitration) {
    BusWithTester t;
    t.Tool(kT0, 0x7DF, "02 3E 00 CC CC CC CC CC");
    t.bus.AdvanceTo(kT0 + 10 * kMs);
    const std::vector<TimedFrame> frames = t.sink.Frames();
    ASSERT_EQ(frames.size(), 4u);
    for (size_t i = 1; i < 4; ++i) {
        // All ready at once: the lowest identifier first, each after the other.
        EXPECT_EQ(frames[i].frame.id, 0x7E8u + (i - 1)) << i;
        EXPECT_EQ(frames[i].endNs, kT0 + (i + 1) * kFrameNs) << i;
    }
}

TEST(DiagnosticNodes, TheInterfacesOwnFrameIsARequestToo) {
    BusWithTester t;
    BusFrame own = BusFrame();
    static_cast<CanFrame&>(own) = DataFrame(0x7E1, "03 22 F1 8C CC CC CC CC");
    own.direction = FrameDirection::Transmitted;
    own.role = TraceRole::Direct;
    ASSERT_TRUE(t.bus.SendOwn(own, kT0));
    t.bus.AdvanceTo(kT0 + 10 * kMs);
    EXPECT_EQ(t.TextsFrom(0x7E9), (Texts{"10 0D 62 F1 8C 5A 53 4E"})); // ZSN..., waits for flow
}

TEST(DiagnosticNodes, ConsecutiveFramesKeepTheTestersSeparationByTheirBusTimes) {
    BusWithTester t;
    t.Tool(kT0, 0x7E0, "03 22 F1 90");
    t.bus.AdvanceTo(kT0 + 5 * kMs);
    ASSERT_EQ(t.TextsFrom(0x7E8), (Texts{"10 14 62 F1 90 5A 41 52"}));
    t.Tool(kT0 + 5 * kMs, 0x7E0, "30 00 0A");
    t.bus.AdvanceTo(kT0 + 100 * kMs);
    const std::vector<TimedFrame> answer = t.From(0x7E8);
    ASSERT_EQ(answer.size(), 3u);
    EXPECT_EQ(FrameText(answer[1].frame), "21 4E 41 50 49 30 53 49");
    EXPECT_EQ(FrameText(answer[2].frame), "22 4D 30 30 30 30 30 31");
    // The first at once after the flow control; the second 10 ms after the
    // first's end on the bus, ending a frame's time later.
    EXPECT_EQ(answer[1].endNs, kT0 + 5 * kMs + 170'000 + kFrameNs); // after the 85-bit flow control
    EXPECT_EQ(answer[2].endNs, answer[1].endNs + 10 * kMs + kFrameNs);
}

TEST(DiagnosticNodes, TheUnitsTimersAreEventsOfTheBus) {
    BusWithTester t;
    EXPECT_EQ(t.bus.NextEventNs(), LibraryBus::kNoEventNs); // a quiet bus
    // The session's S3 after the extended session's answer.
    t.Tool(kT0, 0x7E0, "02 10 03");
    t.bus.AdvanceTo(kT0 + 1 * kMs);
    const uint64_t answerEnd = t.From(0x7E8).back().endNs;
    EXPECT_EQ(t.bus.NextEventNs(), answerEnd + 5'000 * kMs);
    // A missing flow control (N_Bs) comes first.
    t.Tool(kT0 + 2 * kMs, 0x7E0, "03 22 F1 90");
    t.bus.AdvanceTo(kT0 + 3 * kMs);
    const uint64_t firstFrameEnd = t.From(0x7E8).back().endNs;
    EXPECT_EQ(t.bus.NextEventNs(), firstFrameEnd + 1'000 * kMs);
    t.bus.AdvanceTo(firstFrameEnd + 1'000 * kMs);
    EXPECT_EQ(t.bus.Diagnostics().Unit(0).TransportCounts().flowControlTimeouts, 1u);
    EXPECT_EQ(t.bus.NextEventNs(), firstFrameEnd + 6'000 * kMs); // S3 from the abort
    t.bus.AdvanceTo(firstFrameEnd + 6'000 * kMs);
    EXPECT_EQ(t.bus.Diagnostics().Unit(0).Session(), diag::UdsServer::kDefaultSession);
    EXPECT_EQ(t.bus.NextEventNs(), LibraryBus::kNoEventNs);
}

TEST(DiagnosticNodes, ResponsePendingFramesAreEventsOfTheBus) {
    SimConfig config = QuietBus();
    config.units[1].responsePendingMs = 3000;
    BusWithTester t(config);
    t.Tool(kT0, 0x7E1, "02 3E 00");
    t.bus.AdvanceTo(kT0 + 1 * kMs);
    EXPECT_EQ(t.TextsFrom(0x7E9), (Texts{"03 7F 3E 78 CC CC CC CC"}));
    const uint64_t requestEnd = t.sink.Frames()[0].endNs;
    EXPECT_EQ(t.bus.NextEventNs(), requestEnd + 2'000 * kMs + kFrameNs);
    t.bus.AdvanceTo(kT0 + 4'000 * kMs);
    EXPECT_EQ(t.TextsFrom(0x7E9), (Texts{"03 7F 3E 78 CC CC CC CC", "03 7F 3E 78 CC CC CC CC",
                                         "02 7E 00 CC CC CC CC CC"}));
    EXPECT_EQ(t.From(0x7E9).back().endNs, requestEnd + 3'000 * kMs + kFrameNs);
}

TEST(DiagnosticNodes, UnitsAnswerToolsWhateverTheInterfacesRate) {
    BusWithTester t(QuietBus(), false);
    t.Tool(kT0, 0x7E2, "02 3E 00");
    t.bus.AdvanceTo(kT0 + 10 * kMs);
    EXPECT_EQ(t.TextsFrom(0x7EA), (Texts{"02 7E 00 CC CC CC CC CC"}));
}

TEST(DiagnosticNodes, WithoutUnitsNothingAnswers) {
    SimConfig config = QuietBus();
    config.units.clear();
    BusWithTester t(config);
    t.Tool(kT0, 0x7DF, "02 3E 00");
    t.Tool(kT0, 0x7E0, "02 3E 00");
    t.bus.AdvanceTo(kT0 + 10 * kMs);
    EXPECT_EQ(t.sink.Frames().size(), 2u);
}

TEST(DiagnosticNodes, PaddingAndFlowControlFollowTheConfiguration) {
    SimConfig config = QuietBus();
    config.isoTpPadding.reset();
    config.isoTpBlockSize = 4;
    config.isoTpStMinMs = 20;
    config.vin = "WDB12345678901234";
    BusWithTester t(config);
    t.Tool(kT0, 0x7E0, "03 22 F1 90");
    t.Tool(kT0 + 1 * kMs, 0x7E0, "10 08 22 F1 90 F1 8C F1");
    t.bus.AdvanceTo(kT0 + 10 * kMs);
    EXPECT_EQ(t.TextsFrom(0x7E8), (Texts{"10 14 62 F1 90 57 44 42", "30 04 14"}));
}

TEST(DiagnosticNodes, AClearKeepsUntilTheBusIsClosedAcrossGoingOffline) {
    BusWithTester t;
    t.Tool(kT0, 0x7E1, "04 14 FF FF FF");
    t.Tool(kT0, 0x7E0, "02 10 03");
    t.bus.AdvanceTo(kT0 + 10 * kMs);
    EXPECT_EQ(t.bus.Diagnostics().Unit(0).Session(), diag::UdsServer::kExtendedSession);
    t.bus.GoOffline(kT0 + 20 * kMs);
    t.bus.GoOnline(kT0 + 30 * kMs, {500000, true});
    EXPECT_EQ(t.bus.Diagnostics().Unit(0).Session(), diag::UdsServer::kDefaultSession);
    t.Tool(kT0 + 30 * kMs, 0x7E1, "02 19 0A");
    t.bus.AdvanceTo(kT0 + 40 * kMs);
    EXPECT_EQ(t.TextsFrom(0x7E9).back(), "07 59 0A 2F C0 73 00 00");
}

// The demo's periodic request; its cycles are the buffered trace's sequences.
void SwitchRequestOn(SimulatorUnderTest& t) {
    ASSERT_EQ(t.sim.DefineRequest(0x101, 0xFE, 0xA9, 1), SimStatus::Ok);
    ASSERT_EQ(t.sim.DefineRequestData(0x101, 0xFE, 0x81, 0, 0, 0, 0x12), SimStatus::Ok);
    ASSERT_EQ(t.sim.SetPeriodicRequest(1, 2000), SimStatus::Ok);
}

std::vector<std::string> SequenceOf(const TraceBlock& block) {
    std::vector<std::string> frames;
    for (size_t i = 0; i < block.recordsRead; ++i) {
        std::string text;
        AppendHexDigits(text, IdentifierOf(block.records[i]), 3);
        text += ' ' + ByteText(DataOf(block.records[i]), DataByteCountOf(block.records[i]));
        frames.push_back(text);
    }
    return frames;
}

TEST(DiagnosticNodes, AClearedCodeIsGoneFromTheDemosTraceToo) {
    // The interface's own frame is the tester here: a functional clear of all.
    SimulatorUnderTest t(QuietBus());
    t.Download(0x49C0, {0x7E8});
    TransmitFrameRecord record{};
    record.bytes[transmit_frame::kMarker] = 0x01;
    PutU32LE(record.bytes + transmit_frame::kIdentifier, 0x7DF);
    record.bytes[transmit_frame::kDataLength] = 8;
    const uint8_t clear[] = {0x04, 0x14, 0xFF, 0xFF, 0xFF, 0xCC, 0xCC, 0xCC};
    std::memcpy(record.bytes + transmit_frame::kData, clear, sizeof(clear));
    ASSERT_EQ(t.sim.DefineTransmitFrame(0, &record), SimStatus::Ok);
    ASSERT_EQ(t.sim.GoOnline(), SimStatus::Ok);
    SwitchRequestOn(t);
    t.clock.AdvanceMs(100);
    const OnlineData before = t.Fetch();
    ASSERT_TRUE(before.trace);
    EXPECT_EQ(SequenceOf(*before.trace),
              (Texts{"101 FE A9 81 00 00 00 12", "541 81 03 01 00 2F", "541 81 04 20 00 2F",
                     "541 81 00 00 00 FF", "542 81 C0 73 00 2F", "542 81 00 00 00 FF",
                     "543 81 00 00 00 FF"}));
    ASSERT_EQ(t.sim.SendFrame(0, 1), SimStatus::Ok);
    t.clock.AdvanceMs(100);
    const OnlineData cleared = t.Fetch();
    ASSERT_TRUE(cleared.lastFrame);
    EXPECT_EQ(IdentifierOf(cleared.lastFrame->frame), 0x7EAu); // the last unit's 54
    t.clock.AdvanceMs(2000);
    const OnlineData after = t.Fetch();
    ASSERT_TRUE(after.trace);
    EXPECT_TRUE(after.trace->firstPart && after.trace->lastPart);
    EXPECT_EQ(SequenceOf(*after.trace), (Texts{"101 FE A9 81 00 00 00 12", "541 81 00 00 00 FF",
                                               "542 81 00 00 00 FF", "543 81 00 00 00 FF"}));
}

} // namespace
} // namespace zarnsim
