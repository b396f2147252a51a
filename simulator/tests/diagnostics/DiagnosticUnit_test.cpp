// Simulated control units meeting a tester on a stand-in bus: physical and
// functional requests, the flow control of an answer to a functional request,
// response pending, the reset's silence, S3, and requests that cross answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "simulator/diagnostics/DiagnosticUnit.h"
#include "simulator/tests/support/DiagnosticBytes.h"

namespace zarnsim::diag {
namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kFrameNs = 250'000;
constexpr uint64_t kT0 = 10'000 * kMs;
const char* const kVin = "ZARNAPI0SIM000001";

UnitSettings Settings(int unit, uint64_t pendingMs = 0) {
    UnitSettings settings;
    settings.isoTp.receiveId = 0x7E0 + static_cast<uint32_t>(unit - 1);
    settings.isoTp.sendId = 0x7E8 + static_cast<uint32_t>(unit - 1);
    settings.functionalId = 0x7DF;
    settings.responsePendingNs = pendingMs * kMs;
    settings.identity = {kVin, "ZS" + std::to_string(unit), "01.04.02"};
    settings.answersObd = unit == 1;
    return settings;
}

struct WireFrame {
    CanFrame frame;
    uint64_t startNs;
    uint64_t endNs;
    bool fromTester;
};

// The units and a tester on one wire. The tester's frames go at the times
// the test gives; `react` lets it answer what it hears (its flow control).
struct TestBus {
    std::vector<std::unique_ptr<FaultMemory>> faults;
    std::vector<std::unique_ptr<DiagnosticUnit>> units;
    std::deque<std::pair<uint64_t, CanFrame>> tester;
    std::function<void(const WireFrame&)> react;
    uint64_t freeNs = kT0;
    std::vector<WireFrame> frames;

    explicit TestBus(int count = 3, uint64_t pendingMs = 0) {
        const std::vector<uint16_t> codes[] = {{0x0301, 0x0420}, {0xC073}, {}};
        for (int u = 1; u <= count; ++u) {
            faults.push_back(std::make_unique<FaultMemory>(codes[u - 1]));
            units.push_back(
                std::make_unique<DiagnosticUnit>(Settings(u, pendingMs), *faults.back()));
            units.back()->Start(kT0);
        }
    }

    void Send(uint64_t atNs, uint32_t id, const char* data) {
        tester.emplace_back(atNs, DataFrame(id, data));
        std::stable_sort(tester.begin(), tester.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    // Lets everything go that starts by limitNs, the units' timers in their turn.
    void RunUntil(uint64_t limitNs) {
        for (;;) {
            uint64_t readyNs = tester.empty() ? kNoTimeNs : tester.front().first;
            DiagnosticUnit* sender = nullptr;
            for (const auto& unit : units) {
                if (unit->NextReadyNs() < readyNs) {
                    readyNs = unit->NextReadyNs();
                    sender = unit.get();
                }
            }
            uint64_t timerNs = kNoTimeNs;
            for (const auto& unit : units) {
                timerNs = std::min(timerNs, unit->NextTimerNs());
            }
            const uint64_t startNs = readyNs == kNoTimeNs ? kNoTimeNs : std::max(readyNs, freeNs);
            if (timerNs < startNs && timerNs <= limitNs) {
                for (const auto& unit : units) {
                    unit->AdvanceTo(timerNs);
                }
                continue;
            }
            if (startNs > limitNs) {
                for (const auto& unit : units) {
                    unit->AdvanceTo(limitNs);
                }
                return;
            }
            CanFrame frame;
            if (sender != nullptr) {
                frame = sender->NextFrame();
            } else {
                frame = tester.front().second;
                tester.pop_front();
            }
            const WireFrame wire{frame, startNs, startNs + kFrameNs, sender == nullptr};
            freeNs = wire.endNs;
            frames.push_back(wire);
            if (sender != nullptr) {
                sender->FrameSent(wire.endNs);
            }
            for (const auto& unit : units) {
                unit->FrameOnBus(frame, wire.endNs);
            }
            if (react) {
                react(wire);
            }
        }
    }

    std::vector<WireFrame> From(uint32_t id) const { return FramesOn(frames, id); }
    // The units' frames on the identifier.
    std::vector<std::string> Texts(uint32_t id) const {
        std::vector<std::string> texts;
        for (const WireFrame& f : From(id)) {
            if (!f.fromTester) {
                texts.push_back(FrameText(f.frame));
            }
        }
        return texts;
    }
    // A tester that sends flow control (continue, no limits) on a unit's
    // physical request identifier for each first frame it hears.
    void FlowControlOnPhysicalIds(const char* flow = "30 00 00 CC CC CC CC CC") {
        react = [this, flow](const WireFrame& f) {
            if (f.frame.id >= 0x7E8 && f.frame.id <= 0x7EA && (f.frame.data[0] >> 4) == 1) {
                Send(f.endNs + 1 * kMs, f.frame.id - 8, flow);
            }
        };
    }
};

using Texts = std::vector<std::string>;

struct RequestCase {
    uint32_t id;
    const char* request;
    Texts unit1, unit2, unit3; // each unit's frames in answer
};

TEST(DiagnosticUnit, AnswersPhysicalAndFunctionalRequests) {
    const RequestCase cases[] = {
        {0x7DF,
         "02 3E 00",
         {"02 7E 00 CC CC CC CC CC"},
         {"02 7E 00 CC CC CC CC CC"},
         {"02 7E 00 CC CC CC CC CC"}},
        {0x7DF, "02 3E 80", {}, {}, {}},
        {0x7DF, "02 27 01", {}, {}, {}}, // 0x11 is never said to a functional request
        {0x7E1, "02 27 01", {}, {"03 7F 27 11 CC CC CC CC"}, {}},
        {0x7DF, "02 01 00", {"06 41 00 88 18 00 00 CC"}, {}, {}}, // OBD-II: the engine only
        {0x7DF, "01 03", {"06 43 02 03 01 04 20 CC"}, {}, {}},
        {0x7E2, "01 03", {}, {}, {"03 7F 03 11 CC CC CC CC"}},
        {0x7DF,
         "04 14 FF FF FF",
         {"01 54 CC CC CC CC CC CC"},
         {"01 54 CC CC CC CC CC CC"},
         {"01 54 CC CC CC CC CC CC"}},
        {0x7DF, "04 14 C0 73 00", {}, {"01 54 CC CC CC CC CC CC"}, {}}, // 0x31 unsaid
        {0x7E2, "02 10 03 00 00 00 00 00", {}, {}, {"06 50 03 00 32 01 F4 CC"}},
        // Multi-frame requests are taken physically only.
        {0x7DF, "10 08 22 F1 90 F1 8C F1", {}, {}, {}},
        {0x7E8, "02 3E 00", {}, {}, {}}, // an answer identifier is no request's
    };
    for (const RequestCase& c : cases) {
        TestBus bus;
        bus.Send(kT0, c.id, c.request);
        bus.RunUntil(kT0 + 100 * kMs);
        EXPECT_EQ(bus.Texts(0x7E8), c.unit1) << c.request;
        EXPECT_EQ(bus.Texts(0x7E9), c.unit2) << c.request;
        EXPECT_EQ(bus.Texts(0x7EA), c.unit3) << c.request;
    }
}

TEST(DiagnosticUnit, IgnoresExtendedAndRemoteFramesOnItsIdentifiers) {
    TestBus bus(1);
    CanFrame extended = DataFrame(0x7E0, "02 3E 00");
    extended.format = IdentifierFormat::Extended;
    CanFrame remote = DataFrame(0x7E0, "02 3E 00");
    remote.remote = true;
    bus.units[0]->FrameOnBus(extended, kT0);
    bus.units[0]->FrameOnBus(remote, kT0);
    EXPECT_EQ(bus.units[0]->NextReadyNs(), kNoTimeNs);
}

TEST(DiagnosticUnit, MultiFrameAnswersToAFunctionalRequestFlowOnPhysicalIds) {
    TestBus bus;
    bus.FlowControlOnPhysicalIds();
    bus.Send(kT0, 0x7DF, "03 22 F1 90 CC CC CC CC");
    bus.RunUntil(kT0 + 200 * kMs);
    for (uint32_t id : {0x7E8u, 0x7E9u, 0x7EAu}) {
        EXPECT_EQ(bus.Texts(id), (Texts{"10 14 62 F1 90 5A 41 52", "21 4E 41 50 49 30 53 49",
                                        "22 4D 30 30 30 30 30 31"}))
            << std::hex << id;
        EXPECT_EQ(bus.From(id - 8).size(), 1u); // the tester's flow control
    }
    // A flow control on the functional identifier is nobody's.
    TestBus wrong;
    wrong.react = [&wrong](const WireFrame& f) {
        if (f.frame.id == 0x7E8 && (f.frame.data[0] >> 4) == 1) {
            wrong.Send(f.endNs, 0x7DF, "30 00 00");
        }
    };
    wrong.Send(kT0, 0x7DF, "02 09 02");
    wrong.RunUntil(kT0 + 2'000 * kMs);
    EXPECT_EQ(wrong.Texts(0x7E8), (Texts{"10 14 49 02 01 5A 41 52"}));
    EXPECT_EQ(wrong.units[0]->TransportCounts().flowControlTimeouts, 1u);
}

TEST(DiagnosticUnit, ResponsePendingEveryTwoSecondsUntilTheAnswer) {
    const struct {
        uint64_t pendingMs;
        std::vector<uint64_t> pendingAtMs;
    } cases[] = {
        {1, {0}}, {2000, {0}}, {3000, {0, 2000}}, {4000, {0, 2000}}, {4001, {0, 2000, 4000}},
    };
    for (const auto& c : cases) {
        TestBus bus(1, c.pendingMs);
        bus.FlowControlOnPhysicalIds();
        bus.Send(kT0, 0x7E0, "03 22 F1 90");
        bus.RunUntil(kT0 + 10'000 * kMs);
        const uint64_t requestEnd = kT0 + kFrameNs;
        const std::vector<WireFrame> answers = bus.From(0x7E8);
        ASSERT_EQ(answers.size(), c.pendingAtMs.size() + 3) << c.pendingMs;
        for (size_t i = 0; i < c.pendingAtMs.size(); ++i) {
            EXPECT_EQ(FrameText(answers[i].frame), "03 7F 22 78 CC CC CC CC") << c.pendingMs;
            EXPECT_EQ(answers[i].startNs, requestEnd + c.pendingAtMs[i] * kMs) << c.pendingMs;
        }
        const WireFrame& first = answers[c.pendingAtMs.size()];
        EXPECT_EQ(FrameText(first.frame), "10 14 62 F1 90 5A 41 52") << c.pendingMs;
        EXPECT_EQ(first.startNs, requestEnd + c.pendingMs * kMs) << c.pendingMs;
    }
    // A request without an answer gets no "pending" either.
    TestBus quiet(3, 3000);
    quiet.Send(kT0, 0x7E0, "02 3E 80");
    quiet.Send(kT0, 0x7DF, "02 27 01");
    quiet.RunUntil(kT0 + 10'000 * kMs);
    EXPECT_EQ(quiet.frames.size(), 2u); // the two requests alone
}

TEST(DiagnosticUnit, BusyWhileWorkingButAQuietTesterPresentIsTaken) {
    TestBus bus(1, 3000);
    bus.Send(kT0, 0x7E0, "02 10 03");
    bus.Send(kT0 + 500 * kMs, 0x7E0, "02 3E 80");
    bus.Send(kT0 + 1000 * kMs, 0x7E0, "02 3E 00");
    bus.RunUntil(kT0 + 5000 * kMs);
    EXPECT_EQ(bus.Texts(0x7E8), (Texts{"03 7F 10 78 CC CC CC CC", "03 7F 3E 21 CC CC CC CC",
                                       "03 7F 10 78 CC CC CC CC", "06 50 03 00 32 01 F4 CC"}));
}

TEST(DiagnosticUnit, OnceTheAnswerIsDueANewRequestIsNoLongerBusy) {
    // The bus is too busy for the unit's frames: its first "pending" still
    // waits when the next request comes. Before the answer is due the unit
    // says it is busy, after that "pending"; once the answer is due the
    // tester has moved on: the unit drops it and works on the new request.
    const struct {
        uint64_t askAgainMs;
        std::vector<std::string> frames;
    } cases[] = {
        {500, {"03 7F 22 78 CC CC CC CC", "03 7F 3E 21 CC CC CC CC", "10 14 62 F1 90 5A 41 52"}},
        {1200, {"03 7F 3E 78 CC CC CC CC", "02 7E 00 CC CC CC CC CC"}},
    };
    for (const auto& c : cases) {
        FaultMemory faults({});
        DiagnosticUnit unit(Settings(1, 1000), faults); // the answer due at 1000 ms
        unit.Start(kT0);
        unit.FrameOnBus(DataFrame(0x7E0, "03 22 F1 90"), kT0);
        const uint64_t askNs = kT0 + c.askAgainMs * kMs;
        unit.FrameOnBus(DataFrame(0x7E0, "02 3E 00"), askNs);
        std::vector<std::string> sent;
        for (uint64_t endNs = askNs; sent.size() < c.frames.size(); endNs += kFrameNs) {
            endNs = std::max(endNs, unit.NextReadyNs() + kFrameNs);
            sent.push_back(FrameText(unit.NextFrame()));
            unit.FrameSent(endNs);
        }
        EXPECT_EQ(sent, c.frames) << c.askAgainMs;
    }
}

TEST(DiagnosticUnit, ResetAnswersThenStaysSilentFor100MsInTheDefaultSession) {
    for (const char* reset : {"02 11 01", "02 11 81"}) {
        TestBus bus(1);
        bus.Send(kT0, 0x7E0, "02 10 03");
        bus.Send(kT0 + 10 * kMs, 0x7E0, reset);
        bus.RunUntil(kT0 + 20 * kMs);
        ASSERT_EQ(bus.units[0]->Session(), UdsServer::kDefaultSession) << reset;
        const bool answered = reset[6] == '0'; // 11 01, not 11 81
        const std::vector<WireFrame> before = bus.From(0x7E8);
        ASSERT_EQ(before.size(), answered ? 2u : 1u) << reset;
        // The silence counts from the answer's end, or the request's without one.
        const uint64_t silenceFrom = before.back().endNs;
        if (answered) {
            EXPECT_EQ(FrameText(before.back().frame), "02 51 01 CC CC CC CC CC");
        }
        EXPECT_EQ(bus.units[0]->NextTimerNs(),
                  answered ? silenceFrom + 100 * kMs : kT0 + 10 * kMs + kFrameNs + 100 * kMs);
        bus.Send(kT0 + 100 * kMs, 0x7E0, "02 3E 00"); // unheard
        bus.Send(kT0 + 120 * kMs, 0x7E0, "02 3E 00"); // heard
        bus.RunUntil(kT0 + 200 * kMs);
        const std::vector<WireFrame> after = bus.From(0x7E8);
        ASSERT_EQ(after.size(), before.size() + 1) << reset;
        EXPECT_EQ(after.back().startNs, kT0 + 120 * kMs + kFrameNs) << reset;
    }
}

TEST(DiagnosticUnit, ExtendedSessionEndsFiveSecondsAfterTheLastExchange) {
    TestBus bus(1);
    bus.Send(kT0, 0x7E0, "02 10 03");
    bus.RunUntil(kT0 + 1 * kMs);
    const uint64_t answerEnd = bus.From(0x7E8).back().endNs;
    EXPECT_EQ(bus.units[0]->Session(), UdsServer::kExtendedSession);
    EXPECT_EQ(bus.units[0]->NextTimerNs(), answerEnd + UdsServer::kS3Ns);
    bus.RunUntil(answerEnd + UdsServer::kS3Ns - 1);
    EXPECT_EQ(bus.units[0]->Session(), UdsServer::kExtendedSession);
    bus.RunUntil(answerEnd + UdsServer::kS3Ns);
    EXPECT_EQ(bus.units[0]->Session(), UdsServer::kDefaultSession);
    EXPECT_EQ(bus.units[0]->NextTimerNs(), kNoTimeNs);
}

TEST(DiagnosticUnit, NewRequestAbandonsAnAnswerUnderWay) {
    TestBus bus(1);
    bus.Send(kT0, 0x7E0, "03 22 F1 90");          // a first frame comes, no flow control
    bus.Send(kT0 + 50 * kMs, 0x7E0, "02 3E 80");  // keeps it going
    bus.Send(kT0 + 100 * kMs, 0x7E0, "02 10 01"); // a new request
    bus.RunUntil(kT0 + 3000 * kMs);
    EXPECT_EQ(bus.Texts(0x7E8), (Texts{"10 14 62 F1 90 5A 41 52", "06 50 01 00 32 01 F4 CC"}));
    EXPECT_EQ(bus.units[0]->TransportCounts().flowControlTimeouts, 0u);
    // Without the new request the missing flow control times out, and the
    // exchange ends then.
    TestBus waiting(1);
    waiting.Send(kT0, 0x7E0, "02 10 03");
    waiting.Send(kT0 + 10 * kMs, 0x7E0, "03 22 F1 90");
    waiting.RunUntil(kT0 + 20 * kMs);
    const uint64_t firstEnd = waiting.From(0x7E8).back().endNs;
    EXPECT_EQ(waiting.units[0]->NextTimerNs(), firstEnd + IsoTpEndpoint::kTimeoutNs);
    waiting.RunUntil(firstEnd + IsoTpEndpoint::kTimeoutNs);
    EXPECT_EQ(waiting.units[0]->TransportCounts().flowControlTimeouts, 1u);
    EXPECT_EQ(waiting.units[0]->NextTimerNs(),
              firstEnd + IsoTpEndpoint::kTimeoutNs + UdsServer::kS3Ns);
}

TEST(DiagnosticUnit, TimersGoOffAtTheirOwnTimesHoweverFarTimeJumps) {
    FaultMemory faults({});
    DiagnosticUnit unit(Settings(1), faults);
    unit.Start(kT0);
    unit.FrameOnBus(DataFrame(0x7E0, "02 10 03"), kT0);
    unit.FrameSent(kT0 + kFrameNs);
    unit.FrameOnBus(DataFrame(0x7E0, "03 22 F1 90"), kT0 + 10 * kMs);
    const uint64_t firstEnd = kT0 + 10 * kMs + kFrameNs;
    unit.FrameSent(firstEnd); // the first frame; no flow control comes
    // One jump past the timeout: S3 counts from the timeout, not from the jump.
    unit.AdvanceTo(firstEnd + 3'000 * kMs);
    EXPECT_EQ(unit.TransportCounts().flowControlTimeouts, 1u);
    EXPECT_EQ(unit.NextTimerNs(), firstEnd + IsoTpEndpoint::kTimeoutNs + UdsServer::kS3Ns);
    unit.AdvanceTo(firstEnd + 60'000 * kMs);
    EXPECT_EQ(unit.Session(), UdsServer::kDefaultSession);
    EXPECT_EQ(unit.NextTimerNs(), kNoTimeNs);
}

TEST(DiagnosticUnit, TakesAMultiFrameRequestWithItsOwnFlowControl) {
    TestBus bus(1);
    bus.react = [&bus](const WireFrame& f) {
        if (f.frame.id == 0x7E8 && (f.frame.data[0] >> 4) == 3) {
            bus.Send(f.endNs, 0x7E0, "21 95 F1 90 CC CC CC CC");
        }
    };
    bus.Send(kT0, 0x7E0, "10 09 22 F1 90 F1 8C F1"); // 22 F1 90 F1 8C F1 95 F1 90
    bus.RunUntil(kT0 + 100 * kMs);
    const Texts frames = bus.Texts(0x7E8);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0], "30 00 00 CC CC CC CC CC");
    EXPECT_EQ(frames[1].substr(0, 8), "10 36 62"); // 1 + 19 + 5 + 10 + 19 = 54 bytes
}

} // namespace
} // namespace zarnsim::diag
