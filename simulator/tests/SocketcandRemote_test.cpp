// The library as a socketcand client, without sockets: reading the server's
// frame lines and writing send commands (shared with the server), one
// connection's conversation with its deadlines, the stamps of received frames
// and the periodic request's answers collected from a remote bus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/core/RemoteAnswers.h"
#include "simulator/core/RemoteStamps.h"
#include "simulator/socketcand/CommandReader.h"
#include "simulator/socketcand/FrameLine.h"
#include "simulator/socketcand/RemoteSession.h"
#include "simulator/socketcand/SendCommand.h"

namespace zarnsim::socketcand {
namespace {

// Short names for the identifier formats used across the test tables.
constexpr IdentifierFormat Std = IdentifierFormat::Standard;
constexpr IdentifierFormat Ext = IdentifierFormat::Extended;
// Times are in nanoseconds: kSecond is 1e9 and kMs is 1e6.
constexpr uint64_t kSecond = 1'000'000'000;
constexpr uint64_t kMs = 1'000'000;

// Takes the text found between "<" and ">", splits it into words, and parses it as a frame line.
FrameLineParse ParseLine(const std::string& inner) {
    return ParseFrameLine(SplitWords(inner));
}

// The time field becomes nanoseconds: "1417687245.814579" gives 1417687245 s plus 814579 µs, which
// is 1417687245814579000, and "12.5" gives 12500000000. Three identifier digits mean Standard and
// eight mean Extended, even for "00000123". Data may be one run of hex digits or separate byte
// words. More than eight bytes gives TooManyBytes, while an odd digit count, a split byte, a
// non-hex digit, a nine-digit identifier, a malformed or twelve-digit time, a missing time, or a
// verb other than frame gives Bad.
TEST(SocketcandFrameLine, ReadsWhatServersWrite) {
    using R = FrameLineParse::Result;
    struct Case {
        std::string line; // inside the brackets
        R result;
        uint32_t id;
        IdentifierFormat format;
        std::vector<uint8_t> data;
        uint64_t timeNs;
    };
    const Case cases[] = {
        {"frame 123 1417687245.814579 AA55",
         R::Ok,
         0x123,
         Std,
         {0xAA, 0x55},
         1417687245814579000ull},
        {"frame 123 12.5 AA 55", R::Ok, 0x123, Std, {0xAA, 0x55}, 12500000000ull},
        {"frame 18FEF100 0.000000 ", R::Ok, 0x18FEF100, Ext, {}, 0},
        {"frame 00000123 3.000001 0102030405060708",
         R::Ok,
         0x123,
         Ext,
         {1, 2, 3, 4, 5, 6, 7, 8},
         3000001000ull},
        {"frame 7ff 1 de ad", R::Ok, 0x7FF, Std, {0xDE, 0xAD}, kSecond},
        {"frame 123 1.0 000102030405060708", R::TooManyBytes, 0, Std, {}, 0},
        {"frame 123 1.0 00 01 02 03 04 05 06 07 08 09 0A 0B", R::TooManyBytes, 0, Std, {}, 0},
        {"frame 123 1.0 ABC", R::Bad, 0, Std, {}, 0},
        {"frame 123 1.0 A BC", R::Bad, 0, Std, {}, 0},
        {"frame 12G 1.0 00", R::Bad, 0, Std, {}, 0},
        {"frame 123456789 1.0 00", R::Bad, 0, Std, {}, 0},
        {"frame 123 1.x 00", R::Bad, 0, Std, {}, 0},
        {"frame 123 1. 00", R::Bad, 0, Std, {}, 0},
        {"frame 123 123456789012.0 00", R::Bad, 0, Std, {}, 0},
        {"frame 123", R::Bad, 0, Std, {}, 0},
        {"send 123 1.0 00", R::Bad, 0, Std, {}, 0},
    };
    for (const Case& c : cases) {
        const FrameLineParse parse = ParseLine(c.line);
        EXPECT_EQ(parse.result, c.result) << c.line;
        // Frame fields are compared only when both the expected and the actual result are Ok; a
        // mismatched result has already been reported above.
        if (c.result != R::Ok || parse.result != R::Ok) {
            continue;
        }
        EXPECT_EQ(parse.frame.id, c.id) << c.line;
        EXPECT_EQ(parse.frame.format, c.format) << c.line;
        EXPECT_EQ(parse.timeNs, c.timeNs) << c.line;
        ASSERT_EQ(parse.frame.length, c.data.size()) << c.line;
        for (size_t i = 0; i < c.data.size(); ++i) {
            EXPECT_EQ(parse.frame.data[i], c.data[i]) << c.line << " byte " << i;
        }
    }
}

// A round trip through the shared code: AppendFrameLine writes a bracketed line, CommandReader
// extracts its inner text, and the parser must return the same identifier, format, length, data
// and time. The time ends in three zeros, so it survives the six fractional digits the line
// carries.
TEST(SocketcandFrameLine, WhatTheServerPrintsTheClientReadsBack) {
    CanFrame frames[3];
    frames[0].id = 0x10A;
    frames[0].length = 8;
    frames[0].data = {0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xFF};
    frames[1].id = 0x1ABCDEF0;
    frames[1].format = Ext;
    frames[2].id = 0x001;
    frames[2].length = 1;
    for (const CanFrame& frame : frames) {
        std::string line;
        AppendFrameLine(frame, 1765700000123456000ull, line);
        CommandReader reader;
        std::vector<std::string> inner;
        ASSERT_EQ(reader.Feed(line, inner), CommandReader::Result::Ok);
        ASSERT_EQ(inner.size(), 1u) << line;
        const FrameLineParse parse = ParseLine(inner[0]);
        ASSERT_EQ(parse.result, FrameLineParse::Result::Ok) << line;
        EXPECT_EQ(parse.frame.id, frame.id) << line;
        EXPECT_EQ(parse.frame.format, frame.format) << line;
        EXPECT_EQ(parse.frame.length, frame.length) << line;
        EXPECT_EQ(parse.frame.data, frame.data) << line;
        EXPECT_EQ(parse.timeNs, 1765700000123456000ull) << line;
    }
}

// Checks the exact text of a send command: a standard identifier as three hex digits, an extended
// one as eight, then the byte count in decimal and each byte as two hex digits separated by
// spaces.
TEST(SocketcandSendCommand, WrittenAsRealSocketcandReadsIt) {
    struct Case {
        uint32_t id;
        IdentifierFormat format;
        std::vector<uint8_t> data;
        std::string command;
    };
    const Case cases[] = {
        {0x123, Std, {0xAA, 0x05}, "< send 123 2 AA 05 >"},
        {0x001, Std, {}, "< send 001 0 >"},
        {0x18FEF100, Ext, {0}, "< send 18FEF100 1 00 >"},
        {0x7FF, Std, {1, 2, 3, 4, 5, 6, 7, 8}, "< send 7FF 8 01 02 03 04 05 06 07 08 >"},
    };
    for (const Case& c : cases) {
        CanFrame frame;
        frame.id = c.id;
        frame.format = c.format;
        frame.length = static_cast<uint8_t>(c.data.size());
        for (size_t i = 0; i < c.data.size(); ++i) {
            frame.data[i] = c.data[i];
        }
        std::string command;
        AppendSendCommand(frame, command);
        EXPECT_EQ(command, c.command);
        // The library's own server reads it back as the same frame.
        const std::vector<std::string_view> words =
            SplitWords(std::string_view(command).substr(2, command.size() - 4));
        const SendParse parse =
            ParseSendArguments(std::vector<std::string_view>(words.begin() + 1, words.end()));
        ASSERT_TRUE(parse.ok) << command;
        EXPECT_EQ(parse.frame.id, frame.id);
        EXPECT_EQ(parse.frame.format, frame.format);
        EXPECT_EQ(parse.frame.data, frame.data);
    }
}

// A session through its handshake at time `t` (seconds).
RemoteSession JoinedSession(uint64_t t = 1) {
    // The constructor gets the bus name and two times, here t s and t + 3 s. The greeting and two
    // "ok" answers complete the open and rawmode steps. The writes this produces are left queued;
    // callers drain them with Writes when they compare writes.
    RemoteSession session("can0", t * kSecond, (t + 3) * kSecond);
    session.Received("< hi >", t * kSecond);
    session.Received("< ok >", t * kSecond);
    session.Received("< ok >", t * kSecond);
    return session;
}

// Drains every queued write in order, until NextWrite reports none is left.
std::vector<std::string> Writes(RemoteSession& session) {
    std::vector<std::string> writes;
    std::string out;
    while (session.NextWrite(out)) {
        writes.push_back(out);
    }
    return writes;
}

// Covers answers split at any byte, answers joined in one chunk, server errors at each step, an
// "ok" before the greeting, which does not count as an answer, bytes that are not text, and a
// frame arriving right after the handshake.
TEST(SocketcandRemoteSession, Handshake) {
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
        RemoteSession session("can0", 0, 3 * kSecond);
        std::vector<std::string> writes;
        for (const std::string& answer : c.answers) {
            session.Received(answer, kMs);
            for (const std::string& w : Writes(session)) {
                writes.push_back(w);
            }
        }
        EXPECT_EQ(writes, c.writes) << c.answers[0];
        EXPECT_EQ(session.Raw(), c.raw) << c.answers[0];
        EXPECT_EQ(session.Failed(), !c.failure.empty()) << c.answers[0];
        EXPECT_EQ(session.FailReason(), c.failure) << c.answers[0];
        // Refused is expected exactly when the failure quotes a server error line. A local fault
        // such as non-text bytes fails the session without counting as refused.
        EXPECT_EQ(session.Refused(), c.failure.rfind("'< error", 0) == 0) << c.answers[0];
    }
}

TEST(SocketcandRemoteSession, FramesAndWhatIsSkipped) {
    RemoteSession session = JoinedSession();
    // Split anywhere, with real socketcand's data without spaces and others' with.
    const std::string stream = "< frame 123 100.000001 AA55 >< frame 18FEF100 100.5 01 02 >"
                               "< rtr 123 100.6 >< error 00000004 100.7 0000080000000000 >"
                               "< frame 124 100.8 000102030405060708090A0B >< echo >< ok >"
                               "< frame 7FF 101 >";
    // Feeding seven bytes at a time splits lines at arbitrary points. The frames 123, 18FEF100 and
    // 7FF are kept; the rtr line, the error line and the twelve-byte frame are each counted as
    // skipped; echo and ok are ignored.
    for (size_t i = 0; i < stream.size(); i += 7) {
        session.Received(stream.substr(i, 7), 2 * kSecond);
    }
    std::vector<RemoteFrame> frames;
    session.TakeFrames(frames);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].frame.id, 0x123u);
    EXPECT_EQ(frames[0].frame.length, 2u);
    // "100.000001" gives 100 s plus 1 µs, which is 100000001000 ns. The receive time is the time
    // passed to Received, not the server's time.
    EXPECT_EQ(frames[0].serverNs, 100000001000ull);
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

TEST(SocketcandRemoteSession, LineTooLongOrNotTextLosesTheLink) {
    // Three faults: an 1100-byte line that never closes, a zero byte (the explicit length of 11
    // keeps it in the string), and the byte 0xAA.
    const std::string kLong(1100, 'x');
    const std::string cases[] = {"< frame 123 1.0 " + kLong, std::string("< frame \0 >", 11),
                                 "< frame 123 1.0 \xAA >"};
    for (const std::string& bytes : cases) {
        RemoteSession session = JoinedSession();
        session.Received("< frame 123 1.0 01 >", 2 * kSecond);
        session.Received(bytes, 2 * kSecond);
        EXPECT_TRUE(session.Failed()) << bytes.substr(0, 20);
        EXPECT_FALSE(session.Refused());
        std::vector<RemoteFrame> frames;
        session.TakeFrames(frames);
        EXPECT_EQ(frames.size(), 1u); // what came before the fault stands
    }
}

// Send is refused until both "ok" answers arrive. Draining the open and rawmode writes first
// leaves only the send command, whose single data byte is the default 00.
TEST(SocketcandRemoteSession, SendOnlyInRawMode) {
    CanFrame frame;
    frame.id = 0x101;
    frame.length = 1;
    RemoteSession session("can0", 0, 3 * kSecond);
    session.Received("< hi >", 0);
    EXPECT_FALSE(session.Send(frame));
    session.Received("< ok >< ok >", 0);
    Writes(session);
    EXPECT_TRUE(session.Send(frame));
    EXPECT_EQ(Writes(session), std::vector<std::string>{"< send 101 1 00 >"});
}

// Times are in ms. A session built at 1 s with its second time at 4 s fails at 4000 if no greeting
// has come, or if the greeting came but no "ok" did. A joined session sends echo after 5 s without
// input, at 6000, and fails 2 s later, at 8000, if nothing arrives. Any input restarts the count:
// an answer at 7000 moves the next echo to 12000, and a frame at 4000 moves it to 9000.
TEST(SocketcandRemoteSession, DeadlinesOfHandshakeAndSilence) {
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
        RemoteSession session =
            c.join ? JoinedSession() : RemoteSession("can0", kSecond, 4 * kSecond);
        Writes(session);
        for (const Step& step : c.steps) {
            const uint64_t nowNs = step.atMs * kMs;
            if (step.bytes != nullptr) {
                session.Received(step.bytes, nowNs);
            } else {
                // NextCheckNs must fall no later than now when this step should fail or write;
                // otherwise it must lie within the next 10 s.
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

namespace zarnsim {
namespace {

// Declared again because the earlier kMs lives in the socketcand namespace.
constexpr uint64_t kMs = 1'000'000;

// Stamps in ms. The first frame ties server time s0 to arrival 5000. A server time of s0+200 gives
// 5200 even though the frame arrived at 5900, and s0+300 gives 5300, ahead of its 5250 arrival. An
// own frame at 5250 is held at 5300, the last stamp. s0+900 would give 5900 but is held at 6000. A
// jump of one hour is capped at arrival plus 1 s, which is 7200. Connection 2 sets a new offset at
// 9000, so +10 gives 9010.
TEST(RemoteStamps, ServerSpacingKeptNeverBackNeverAhead) {
    struct Step {
        bool own;
        uint32_t connection;
        uint64_t serverMs;
        uint64_t receivedMs; // for own frames: now
        uint64_t stampMs;
    };
    // Server clock at Unix-like 1,700,000,000 s.
    const uint64_t s0 = 1'700'000'000'000ull;
    const Step steps[] = {
        {false, 1, s0, 5000, 5000},       // the offset is fixed here
        {false, 1, s0 + 200, 5900, 5200}, // a burst: the server's spacing
        {false, 1, s0 + 300, 5250, 5300}, // came faster than the first: ahead of arrival
        {true, 0, 0, 5250, 5300},         // own frame: never before the last
        {true, 0, 0, 6000, 6000},
        {false, 1, s0 + 900, 6100, 6000},       // before the last stamp: held at it
        {false, 1, s0 + 3'600'000, 6200, 7200}, // server clock jumped: 1 s after arrival at most
        {false, 2, s0 - 3'600'000, 9000, 9000}, // reconnected: a new offset
        {false, 2, s0 - 3'599'990, 9500, 9010},
    };
    RemoteStamps stamps;
    for (const Step& step : steps) {
        const uint64_t stamp =
            step.own ? stamps.Own(step.receivedMs * kMs)
                     : stamps.Received(RemoteFrame{
                           {}, step.serverMs * kMs, step.receivedMs * kMs, step.connection});
        EXPECT_EQ(stamp, step.stampMs * kMs) << "server " << step.serverMs;
    }
    stamps.Reset();
    // After Reset, the previous last stamp no longer holds back an own frame, so 1 ms comes out as
    // 1 ms.
    EXPECT_EQ(stamps.Own(1 * kMs), 1 * kMs);
}

// Builds a frame with only an identifier, a direction and an end time set in ms; received is the
// default direction.
TimedFrame At(uint32_t id, uint64_t ms, FrameDirection direction = FrameDirection::Received) {
    TimedFrame frame;
    frame.frame.id = id;
    frame.frame.direction = direction;
    frame.endNs = ms * kMs;
    return frame;
}

// An answer ending 499 ms after the request is taken, while one at 500 ms is not and closes the
// window. A later request hands over the earlier sequence. The sequence of a request made at 1600
// ms is still open when the steps end, so it is not handed over. 0x10A is not a unit id and is
// never taken. A tick at 1999 ms leaves the window open, so the 1400 ms frame still joins; the
// tick at 2000 ms hands the sequence over.
TEST(RemoteAnswers, AnswersBelongToTheLatestRequestWithinItsWindow) {
    struct Step {
        char what; // 'R' request, 'F' received frame, 'T' tick
        uint32_t id;
        uint64_t ms;
        bool taken;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::vector<uint32_t>> sequences; // ids of each sequence handed over
    };
    const Case cases[] = {
        {"answers then the next request",
         {{'R', 0x101, 1000, false},
          {'F', 0x541, 1002, true},
          {'F', 0x10A, 1003, false},
          {'F', 0x542, 1499, true},
          {'R', 0x101, 1600, false},
          {'F', 0x543, 1601, true}},
         {{0x101, 0x541, 0x542}}},
        {"an answer past 500 ms closes the window",
         {{'R', 0x101, 1000, false}, {'F', 0x541, 1001, true}, {'F', 0x542, 1500, false}},
         {{0x101, 0x541}}},
        {"the clock closes a window without a later frame",
         {{'R', 0x101, 1000, false},
          {'F', 0x541, 1010, true},
          {'T', 0, 1999, false},
          {'F', 0x542, 1400, true}, // a late burst within the window
          {'T', 0, 2000, false}},
         {{0x101, 0x541, 0x542}}},
        {"no request, no sequence", {{'F', 0x541, 1000, false}, {'T', 0, 5000, false}}, {}},
        {"extended frames are no answers",
         {{'R', 0x101, 1000, false}, {'F', 0x541, 1001, false}, {'T', 0, 3000, false}},
         {{0x101}}},
    };
    for (const Case& c : cases) {
        RemoteAnswers answers;
        // Only these identifiers count as answers; the callback receives the request first,
        // followed by its answers.
        answers.SetUnitIds({0x541, 0x542, 0x543});
        std::vector<std::vector<uint32_t>> done;
        answers.SetSequenceDone([&](const std::vector<TimedFrame>& frames) {
            done.emplace_back();
            for (const TimedFrame& frame : frames) {
                done.back().push_back(frame.frame.id);
            }
        });
        for (const Step& step : c.steps) {
            if (step.what == 'R') {
                answers.Request(At(step.id, step.ms, FrameDirection::Transmitted));
            } else if (step.what == 'T') {
                answers.Tick(step.ms * kMs);
            } else {
                TimedFrame frame = At(step.id, step.ms);
                // Only the case whose name contains "extended" sends its frames in Extended
                // format, and such frames must not be taken.
                if (std::string(c.name).find("extended") != std::string::npos) {
                    frame.frame.format = IdentifierFormat::Extended;
                }
                EXPECT_EQ(answers.Offer(frame), step.taken) << c.name << " at " << step.ms;
            }
        }
        EXPECT_EQ(done, c.sequences) << c.name;
    }
}

} // namespace
} // namespace zarnsim
