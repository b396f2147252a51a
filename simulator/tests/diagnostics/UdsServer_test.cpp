// The UDS server's answers, request bytes to answer bytes, physically and
// functionally addressed; the codes it clears for every reader; its session
// and S3.
#include <gtest/gtest.h>

#include "simulator/diagnostics/UdsServer.h"
#include "simulator/tests/support/DiagnosticBytes.h"

namespace zarnsim::diag {
namespace {

constexpr uint64_t kMs = 1'000'000;
// The start is five seconds in, so nothing rests on a time of zero.
constexpr uint64_t kT0 = 5'000 * kMs;
const char* const kNone = "none";

// VIN "ZARNAPI0SIM000001", serial "ZS1", software "01.04.02".
const char* const kVinHex = "5A 41 52 4E 41 50 49 30 53 49 4D 30 30 30 30 30 31";

UnitIdentity Identity() {
    return {"ZARNAPI0SIM000001", "ZS1", "01.04.02"};
}

// The text kNone stands for a request left unanswered.
std::string AnswerText(const UdsOutcome& outcome) {
    return outcome.answer ? ByteText(*outcome.answer) : kNone;
}

struct AnswerCase {
    const char* request;
    const char* physical;   // the answer to it physically addressed
    const char* functional; // and functionally
};

// Every request is tried twice: addressed physically and addressed functionally. Functional
// addressing drops refusals 11, 12 and 31 but still sends 13 for a wrong length. The suppress bit
// 0x80 drops only positive answers.
TEST(UdsServer, AnswersEachServiceExactly) {
    const std::string vinAnswer = std::string("62 F1 90 ") + kVinHex;
    const std::string all =
        std::string("62 F1 90 ") + kVinHex + " F1 8C 5A 53 31 F1 95 30 31 2E 30 34 2E 30 32";
    // In ReadDataByIdentifier, unknown identifiers are skipped among known ones and refused with
    // 31 only when none is known. An odd trailing byte is refused with 13.
    const AnswerCase cases[] = {
        // DiagnosticSessionControl
        {"10 01", "50 01 00 32 01 F4", "50 01 00 32 01 F4"},
        {"10 03", "50 03 00 32 01 F4", "50 03 00 32 01 F4"},
        {"10 81", kNone, kNone},
        {"10 83", kNone, kNone},
        {"10 02", "7F 10 12", kNone},
        {"10 82", "7F 10 12", kNone}, // a refusal is said despite the suppress bit
        {"10 04", "7F 10 12", kNone},
        {"10", "7F 10 13", "7F 10 13"},
        {"10 03 00", "7F 10 13", "7F 10 13"},
        // TesterPresent
        {"3E 00", "7E 00", "7E 00"},
        {"3E 80", kNone, kNone},
        {"3E 01", "7F 3E 12", kNone},
        {"3E", "7F 3E 13", "7F 3E 13"},
        {"3E 00 00", "7F 3E 13", "7F 3E 13"},
        // ECUReset
        {"11 01", "51 01", "51 01"},
        {"11 03", "51 03", "51 03"},
        {"11 81", kNone, kNone},
        {"11 02", "7F 11 12", kNone},
        {"11 01 00", "7F 11 13", "7F 11 13"},
        // ReadDataByIdentifier
        {"22 F1 90", vinAnswer.c_str(), vinAnswer.c_str()},
        {"22 F1 8C", "62 F1 8C 5A 53 31", "62 F1 8C 5A 53 31"},
        {"22 F1 95", "62 F1 95 30 31 2E 30 34 2E 30 32", "62 F1 95 30 31 2E 30 34 2E 30 32"},
        {"22 F1 90 F1 8C F1 95", all.c_str(), all.c_str()},
        {"22 12 34 F1 8C 56 78", "62 F1 8C 5A 53 31", "62 F1 8C 5A 53 31"}, // unknown left out
        {"22 12 34", "7F 22 31", kNone},
        {"22 F1", "7F 22 13", "7F 22 13"},
        {"22 F1 90 F1", "7F 22 13", "7F 22 13"},
        // ReadDTCInformation, with codes 0301 and 0420 stored
        {"19 01 FF", "59 01 2F 01 00 02", "59 01 2F 01 00 02"},
        {"19 01 40", "59 01 2F 01 00 00", "59 01 2F 01 00 00"},
        {"19 02 FF", "59 02 2F 03 01 00 2F 04 20 00 2F", "59 02 2F 03 01 00 2F 04 20 00 2F"},
        {"19 02 08", "59 02 2F 03 01 00 2F 04 20 00 2F", "59 02 2F 03 01 00 2F 04 20 00 2F"},
        {"19 02 10", "59 02 2F", "59 02 2F"},
        {"19 0A", "59 0A 2F 03 01 00 2F 04 20 00 2F", "59 0A 2F 03 01 00 2F 04 20 00 2F"},
        {"19 04 03 01 00 01", "7F 19 12", kNone},
        {"19 81 FF", "7F 19 12", kNone},
        {"19 02", "7F 19 13", "7F 19 13"},
        {"19 0A FF", "7F 19 13", "7F 19 13"},
        {"19", "7F 19 13", "7F 19 13"},
        // ClearDiagnosticInformation
        {"14 FF FF FF", "54", "54"},
        {"14 03 01 00", "54", "54"},
        {"14 12 34 00", "7F 14 31", kNone},
        {"14 03 01 01", "7F 14 31", kNone},
        {"14 FF FF", "7F 14 13", "7F 14 13"},
        // Everything else
        {"27 01", "7F 27 11", kNone},
        {"31 01 FF 00", "7F 31 11", kNone},
        {"01 00", "7F 01 11", kNone}, // no OBD-II on this unit
        {"85 02", "7F 85 11", kNone},
    };
    // Each pass builds a new server and fault memory. No OBD-II service is passed in, so mode 01
    // is refused with 11.
    for (const AnswerCase& c : cases) {
        for (Addressing addressing : {Addressing::Physical, Addressing::Functional}) {
            FaultMemory faults({0x0301, 0x0420});
            UdsServer server(Identity(), faults, nullptr);
            const UdsOutcome outcome = server.Handle(Bytes(c.request), addressing, kT0);
            EXPECT_EQ(AnswerText(outcome),
                      addressing == Addressing::Physical ? c.physical : c.functional)
                << c.request << (addressing == Addressing::Physical ? " physical" : " functional");
        }
    }
}

// The reset flag is set for an accepted ECUReset even when its answer is suppressed (83). It is
// not set for a refused subfunction or for other services.
TEST(UdsServer, ResetIsSaidWhetherOrNotAnswered) {
    const struct {
        const char* request;
        // Set when the request should reset the unit.
        bool resets;
    } cases[] = {{"11 01", true}, {"11 83", true}, {"11 02", false}, {"10 01", false}};
    for (const auto& c : cases) {
        FaultMemory faults({});
        UdsServer server(Identity(), faults, nullptr);
        EXPECT_EQ(server.Handle(Bytes(c.request), Addressing::Physical, kT0).resets, c.resets)
            << c.request;
    }
}

// The OBD-II service and the UDS server share one fault memory. A code cleared through either one
// disappears from both mode 03 and the stored codes. Listing 0A still names every configured code,
// with status 00 once it is cleared, and the count from subfunction 01 stays at 2.
TEST(UdsServer, ClearedCodesAreGoneForEveryReader) {
    FaultMemory faults({0x0301, 0x0420, 0xC073});
    ObdService obd(faults, "ZARNAPI0SIM000001");
    UdsServer server(Identity(), faults, &obd);
    const auto ask = [&](const char* request) {
        return AnswerText(server.Handle(Bytes(request), Addressing::Physical, kT0));
    };
    EXPECT_EQ(ask("14 04 20 00"), "54");
    EXPECT_EQ(ask("19 02 FF"), "59 02 2F 03 01 00 2F C0 73 00 2F");
    EXPECT_EQ(ask("19 0A"), "59 0A 2F 03 01 00 2F 04 20 00 00 C0 73 00 2F");
    EXPECT_EQ(ask("19 01 FF"), "59 01 2F 01 00 02");
    // With an OBD-II service attached, the server passes mode 03 on to it.
    EXPECT_EQ(ask("03"), "43 02 03 01 C0 73");
    EXPECT_EQ(faults.StoredCodes(), (std::vector<uint16_t>{0x0301, 0xC073}));
    // Clearing a configured code that is already cleared still succeeds, rather than being refused
    // with 31.
    EXPECT_EQ(ask("14 04 20 00"), "54"); // a configured code, already cleared
    EXPECT_EQ(ask("04"), "44");          // OBD-II's clear
    EXPECT_EQ(ask("19 02 FF"), "59 02 2F");
    EXPECT_EQ(ask("19 0A"), "59 0A 2F 03 01 00 00 04 20 00 00 C0 73 00 00");
    EXPECT_EQ(ask("03"), "43 00");
    EXPECT_TRUE(faults.StoredCodes().empty());
}

// S3 starts only when ExchangeEnded reports that the answer has gone. At 1 ms the deadline is
// therefore 5 001 ms.
TEST(UdsServer, SessionFallsBackAfterFiveSecondsWithoutARequest) {
    FaultMemory faults({});
    UdsServer server(Identity(), faults, nullptr);
    EXPECT_EQ(server.NextTimerNs(), kNoTimeNs); // the default session has no S3
    server.Handle(Bytes("10 03"), Addressing::Physical, kT0);
    EXPECT_EQ(server.Session(), UdsServer::kExtendedSession);
    EXPECT_EQ(server.NextTimerNs(), kNoTimeNs); // stopped until the answer went
    server.ExchangeEnded(kT0 + 1 * kMs);
    EXPECT_EQ(server.NextTimerNs(), kT0 + 1 * kMs + UdsServer::kS3Ns);
    // A request just before S3 keeps the session, and S3 starts again.
    server.AdvanceTo(kT0 + 4'900 * kMs);
    server.Handle(Bytes("3E 80"), Addressing::Functional, kT0 + 4'900 * kMs);
    server.ExchangeEnded(kT0 + 4'900 * kMs);
    server.AdvanceTo(kT0 + 9'000 * kMs);
    EXPECT_EQ(server.Session(), UdsServer::kExtendedSession);
    server.AdvanceTo(kT0 + 9'900 * kMs);
    EXPECT_EQ(server.Session(), UdsServer::kDefaultSession);
    EXPECT_EQ(server.NextTimerNs(), kNoTimeNs);
    // A request late after S3 finds the default session too.
    server.Handle(Bytes("10 03"), Addressing::Physical, kT0 + 10'000 * kMs);
    server.ExchangeEnded(kT0 + 10'000 * kMs);
    server.Handle(Bytes("3E 00"), Addressing::Physical, kT0 + 16'000 * kMs);
    EXPECT_EQ(server.Session(), UdsServer::kDefaultSession);
}

} // namespace
} // namespace zarnsim::diag
