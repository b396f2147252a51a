// The joined bus's client talking to a server, without sockets: the
// handshake, the frames and what is skipped, and the deadlines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/socketcand/client/ServerSession.h"

namespace zarnsim::socketcand {
namespace {

constexpr IdentifierFormat Ext = IdentifierFormat::Extended;
constexpr uint64_t kSecond = 1'000'000'000;
constexpr uint64_t kMs = 1'000'000;

// A session through its handshake at time `t` (seconds).
ServerSession JoinedSession(uint64_t t = 1) {
    ServerSession session("can0", t * kSecond, (t + 3) * kSecond);
    session.Received("< hi >", t * kSecond);
    session.Received("< ok >", t * kSecond);
    session.Received("< ok >", t * kSecond);
    return session;
}

std::vector<std::string> Writes(ServerSession& session) {
    std::vector<std::string> writes;
    std::string out;
    while (session.NextWrite(out, 0)) {
        writes.push_back(out);
    }
    return writes;
}

TEST(SocketcandServerSession, Handshake) {
    struct Case {
        std::vector<std::string> answers;
        std::vector<std::string> writes;
        bool raw;
        std::string failure; // empty: none
    };
    const Case cases[] = {
        {{"< hi >", "< ok >", "< ok >"}, {"< open can0 >", "< rawmode >"}, true, ""},
        {{"< hi >< ok >< ok >"}, {"< open can0 >", "< rawmode >"}, true, ""},
        {{"< h", "i >", "< ok", " >", " < ok >"}, {"< open can0 >", "< rawmode >"}, true, ""},
        {{"< hi >", "< error could not open bus >"},
         {"< open can0 >"},
         false,
         "'< error could not open bus >' in answer to open can0"},
        {{"< hi >", "< ok >", "< error unknown command >"},
         {"< open can0 >", "< rawmode >"},
         false,
         "'< error unknown command >' in answer to rawmode"},
        {{"< error too many clients >"},
         {},
         false,
         "'< error too many clients >' in answer to the greeting"},
        {{"< ok >", "< hi >"}, {"< open can0 >"}, false, ""}, // an early "ok" is no answer
        {{"< hi >", "\x01"}, {"< open can0 >"}, false, "bytes that are not text"},
        {{"< hi >< ok >< ok >< frame 123 1.0 00 >"}, {"< open can0 >", "< rawmode >"}, true, ""},
    };
    for (const Case& c : cases) {
        ServerSession session("can0", 0, 3 * kSecond);
        std::vector<std::string> writes;
        for (const std::string& answer : c.answers) {
            session.Received(answer, kMs);
            for (const std::string& w : Writes(session)) {
                writes.push_back(w);
            }
        }
        EXPECT_EQ(writes, c.writes) << c.answers[0];
        EXPECT_EQ(session.Up(), c.raw) << c.answers[0];
        EXPECT_EQ(session.Failed(), !c.failure.empty()) << c.answers[0];
        EXPECT_EQ(session.FailReason(), c.failure) << c.answers[0];
        EXPECT_EQ(session.Refused(), c.failure.rfind("'< error", 0) == 0) << c.answers[0];
    }
}

TEST(SocketcandServerSession, FramesAndWhatIsSkipped) {
    ServerSession session = JoinedSession();
    // Split anywhere, with real socketcand's data without spaces and others' with.
    const std::string stream = "< frame 123 100.000001 AA55 >< frame 18FEF100 100.5 01 02 >"
                               "< rtr 123 100.6 >< error 00000004 100.7 0000080000000000 >"
                               "< frame 124 100.8 000102030405060708090A0B >< echo >< ok >"
                               "< frame 7FF 101 >";
    for (size_t i = 0; i < stream.size(); i += 7) {
        session.Received(stream.substr(i, 7), 2 * kSecond);
    }
    std::vector<LinkFrame> frames;
    session.TakeFrames(frames);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].frame.id, 0x123u);
    EXPECT_EQ(frames[0].frame.length, 2u);
    EXPECT_EQ(frames[0].sourceNs, 100000001000ull);
    EXPECT_EQ(frames[0].receivedNs, 2 * kSecond);
    EXPECT_EQ(frames[1].frame.format, Ext);
    EXPECT_EQ(frames[1].frame.data[1], 0x02);
    EXPECT_EQ(frames[2].frame.id, 0x7FFu);
    EXPECT_EQ(frames[2].frame.length, 0u);
    EXPECT_EQ(session.RemoteFramesSkipped(), 1u);
    EXPECT_EQ(session.ErrorFramesSkipped(), 1u);
    EXPECT_EQ(session.LongFramesSkipped(), 1u);
    EXPECT_FALSE(session.Failed());
    session.TakeFrames(frames);
    EXPECT_TRUE(frames.empty());
}

TEST(SocketcandServerSession, LineTooLongOrNotTextLosesTheLink) {
    const std::string kLong(1100, 'x');
    const std::string cases[] = {"< frame 123 1.0 " + kLong, std::string("< frame \0 >", 11),
                                 "< frame 123 1.0 \xAA >"};
    for (const std::string& bytes : cases) {
        ServerSession session = JoinedSession();
        session.Received("< frame 123 1.0 01 >", 2 * kSecond);
        session.Received(bytes, 2 * kSecond);
        EXPECT_TRUE(session.Failed()) << bytes.substr(0, 20);
        EXPECT_FALSE(session.Refused());
        std::vector<LinkFrame> frames;
        session.TakeFrames(frames);
        EXPECT_EQ(frames.size(), 1u); // what came before the fault stands
    }
}

TEST(SocketcandServerSession, SendOnlyInRawMode) {
    CanFrame frame;
    frame.id = 0x101;
    frame.length = 1;
    ServerSession session("can0", 0, 3 * kSecond);
    session.Received("< hi >", 0);
    Writes(session);
    session.Send(frame);
    EXPECT_TRUE(Writes(session).empty());
    session.Received("< ok >< ok >", 0);
    Writes(session);
    session.Send(frame);
    EXPECT_EQ(Writes(session), std::vector<std::string>{"< send 101 1 00 >"});
}

TEST(SocketcandServerSession, FramesPastWhatTheServerReadsAreDroppedCountedAndSaidPerStall) {
    ServerSession session = JoinedSession();
    Writes(session);
    CanFrame frame;
    frame.id = 0x101;
    std::vector<std::string> said;
    for (size_t i = 0; i < ServerSession::kMaxPendingWrites + 3; ++i) {
        session.Send(frame);
    }
    session.TakeSaid(said);
    EXPECT_EQ(session.NotRead(), 3u);
    EXPECT_EQ(said, std::vector<std::string>{"the server does not read (4096 commands waiting); "
                                             "the library's frames are dropped"});
    // It reads again (half written): a new stall is said again.
    std::string out;
    for (size_t i = 0; i < ServerSession::kMaxPendingWrites / 2 + 1; ++i) {
        session.NextWrite(out, 0);
    }
    for (size_t i = 0; i < ServerSession::kMaxPendingWrites; ++i) {
        session.Send(frame);
    }
    session.TakeSaid(said);
    EXPECT_EQ(said.size(), 1u);
    ClientTally tally;
    ServerSession counted("can0", 0, 3 * kSecond, 1, &tally);
    counted.Received("< hi >< ok >< ok >< rtr 123 1.0 >", 0);
    counted.End(0);
    EXPECT_EQ(tally.remoteFrames, 1u);
}

TEST(SocketcandServerSession, DeadlinesOfHandshakeAndSilence) {
    struct Step {
        uint64_t atMs;
        const char* bytes; // nullptr: a Tick
        bool failed;
        std::vector<std::string> writes;
    };
    struct Case {
        const char* name;
        bool join; // through the handshake at 1 s first
        std::vector<Step> steps;
        std::string failure;
    };
    const Case cases[] = {
        {"no greeting",
         false,
         {{3999, nullptr, false, {}}, {4000, nullptr, true, {}}},
         "no greeting from the server"},
        {"greeting, no ok",
         false,
         {{1000, "< hi >", false, {"< open can0 >"}}, {4000, nullptr, true, {}}},
         "no answer to the handshake"},
        {"silent link, no echo answer",
         true,
         {{5999, nullptr, false, {}},
          {6000, nullptr, false, {"< echo >"}},
          {7999, nullptr, false, {}},
          {8000, nullptr, true, {}}},
         "the link fell silent (no answer to echo)"},
        {"silent link that answers",
         true,
         {{6000, nullptr, false, {"< echo >"}},
          {7000, "< echo >", false, {}},
          {11999, nullptr, false, {}},
          {12000, nullptr, false, {"< echo >"}}},
         ""},
        {"frames keep the link alive",
         true,
         {{4000, "< frame 123 4.0 >", false, {}},
          {8999, nullptr, false, {}},
          {9000, nullptr, false, {"< echo >"}}},
         ""},
    };
    for (const Case& c : cases) {
        ServerSession session =
            c.join ? JoinedSession() : ServerSession("can0", kSecond, 4 * kSecond);
        Writes(session);
        for (const Step& step : c.steps) {
            const uint64_t nowNs = step.atMs * kMs;
            if (step.bytes != nullptr) {
                session.Received(step.bytes, nowNs);
            } else {
                EXPECT_LE(session.NextCheckNs(),
                          nowNs + (step.failed || !step.writes.empty() ? 0 : 10 * kSecond))
                    << c.name;
                session.Tick(nowNs);
            }
            EXPECT_EQ(session.Failed(), step.failed) << c.name << " at " << step.atMs;
            EXPECT_EQ(Writes(session), step.writes) << c.name << " at " << step.atMs;
        }
        EXPECT_EQ(session.FailReason(), c.failure) << c.name;
    }
}

} // namespace
} // namespace zarnsim::socketcand
