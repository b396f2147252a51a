// The conversation with an slcan adapter without a port: the open sequence
// with answering, silent, starting and absent adapters; going on and off the
// bus; frames received (whole and split at every byte) and their stamps; the
// library's frames with their answers; the status polls. Every command
// written is checked to be whole, and never a bare CR or Z (SlcanBench.h).
// How each firmware family is driven: SlcanSessionFamilies_test.
#include "simulator/slcan/SlcanSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/tests/slcan/SlcanBench.h"

namespace zarnsim::slcan {
namespace {

using test::kMs;
using test::kOpenEndMs;
using Port = test::Bench;

// Drives one SlcanSession through a scripted bench. Each Read first moves the bench clock to the
// given millisecond, which writes any command due by then, and then hands over the bytes. RunUntil
// lets time pass, and the Take calls drain what the session wrote, said, received or raised.
// OpenAnswering, OpenSilent and Online build sessions in known states with their traffic already
// taken, so each test checks only its own. Most tests are tables run in a loop under SCOPED_TRACE
// on a fresh bench, and they compare exact writes and counters. Times are milliseconds, turned
// into nanoseconds with kMs.
constexpr IdentifierFormat Std = IdentifierFormat::Standard;
// The whole answer line without its CR is what Version() reports for the silent firmware, as the
// OpenSequence case checks.
const char kCanableVersion[] = "a1b2c3d https://github.com/normaldotcom/canable-fw.git";

// LAWICEL's CANUSB: CR to C, its version, BEL to v, CR to the rate.
Port OpenAnswering() {
    // The four answers are read at 1 to 4 ms in command order, and Open() is already true after
    // the 4 ms read, without running to the open's time limit.
    Port port;
    port.Read(1, "\r");
    port.Read(2, "V1013\r");
    port.Read(3, "\a");
    port.Read(4, "\r");
    EXPECT_TRUE(port.session.Open());
    EXPECT_TRUE(port.session.AnswersCommands());
    // The open's commands and messages are taken here, so a caller's TakeWrites sees only what it
    // caused.
    port.TakeWrites();
    port.TakeSaid();
    return port;
}

// CANable 1.x's stock firmware: V answered with its own text, nothing else.
Port OpenSilent() {
    Port port;
    // A single read at 510 ms: by then the C has gone unanswered, and the version text alone marks
    // a firmware that answers nothing else, so S6 is written without being awaited and the open
    // ends at once.
    port.Read(510, std::string(kCanableVersion) + "\r");
    EXPECT_TRUE(port.session.Open());
    EXPECT_FALSE(port.session.AnswersCommands());
    port.TakeWrites();
    port.TakeSaid();
    return port;
}

// Online on the adapter's rate at 2 s, the O answered where the adapter answers.
Port Online(bool silent, ChannelMode mode = ChannelMode::Normal) {
    Port port = silent ? OpenSilent() : OpenAnswering();
    port.RunUntil(2000);
    // The second argument says the library's rate matches the adapter's; with false the channel
    // stays closed, as GoingOnAndOffTheBus shows.
    EXPECT_TRUE(port.session.GoOnline(mode, true, port.nowNs));
    // The O is written when the clock reaches 2001 ms, so a CR read then answers it; the silent
    // firmware's O is never awaited and gets nothing.
    if (!silent) {
        port.Read(2001, "\r");
    }
    port.RunUntil(2001);
    // The O is taken so that later checks of writes start empty.
    port.TakeWrites();
    return port;
}

// Each case reads its timed answers and then runs 100 ms past kOpenEndMs, so every open has ended.
// The case then checks the exact commands written and the final outcome.
TEST(SlcanSession, OpenSequence) {
    struct Step {
        uint64_t ms;
        std::string bytes;
    };
    struct Outcome {
        std::string failure; // empty: open
        bool answers;
        std::string version;
        // Counters after the open: commands never answered, commands answered with BEL, and answer
        // lines that nothing awaited.
        uint64_t unanswered;
        uint64_t refused;
        uint64_t unexpected;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> writes;
        Outcome outcome;
    };
    // The full sequence: C, the version, the v question and the rate; cvs leaves out v for a
    // firmware that only answers V.
    const std::vector<std::string> cvvs = {"C\r", "V\r", "v\r", "S6\r"};
    const std::vector<std::string> cvs = {"C\r", "V\r", "S6\r"};
    // C, then V asked six times because no answer came; the refused-every-time case answers them
    // at 2, 503, 1004, 1505, 2006 and 2507 ms.
    const std::vector<std::string> cv6 = {"C\r", "V\r", "V\r", "V\r", "V\r", "V\r", "V\r"};
    const std::string noV = "no answer to V (is an slcan adapter on this port?); a CANable 1.x "
                            "firmware whose version text is over 63 characters answers nothing";
    // Worked counts: when nothing answers, 7 unanswered are the C and its six V's. The adapter
    // that is still starting has its C and first V unanswered (2), and it gets a second C before
    // the rate. Refusals still leave AnswersCommands true, because a BEL is an answer.
    const Case cases[] = {
        {"CR to each command (LAWICEL CANUSB)",
         {{1, "\r"}, {2, "V1013\r"}, {3, "\a"}, {4, "\r"}},
         cvvs,
         {"", true, "V1013", 0, 0, 0}},
        {"BEL to C, the channel being closed already",
         {{1, "\a"}, {2, "V1013\r"}, {3, "\a"}, {4, "\r"}},
         cvvs,
         {"", true, "V1013", 0, 0, 0}},
        {"only V answered, with the firmware's own text (CANable): S not awaited",
         {{510, std::string(kCanableVersion) + "\r"}},
         cvs,
         {"", false, kCanableVersion, 1, 0, 0}},
        {"answers split anywhere",
         {{1, "\r"}, {2, "V10"}, {3, "13\r"}, {4, "\a"}, {5, "\r\n"}},
         cvvs,
         {"", true, "V1013", 0, 0, 0}},
        {"nothing answers: V until 3 s", {}, cv6, {noV, true, "", 7, 0, 0}},
        {"bytes that are not text (another device, another baud rate)",
         {{100, "\xF0\x83\r\x91\xFE\r"}, {700, "\x80\x80\r"}},
         cv6,
         {noV, true, "", 7, 0, 0}},
        {"an adapter still starting answers the second V",
         {{1100, "V1013\r"}, {1101, "\a"}, {1102, "\r"}, {1103, "\r"}},
         {"C\r", "V\r", "V\r", "v\r", "C\r", "S6\r"},
         {"", true, "V1013", 2, 0, 0}},
        {"V refused once (the rest of older input), then answered",
         {{1, "\r"}, {2, "\a"}, {600, "V1013\r"}, {601, "\a"}, {602, "\r"}},
         {"C\r", "V\r", "V\r", "v\r", "S6\r"},
         {"", true, "V1013", 0, 1, 0}},
        {"V refused every time",
         {{1, "\r"},
          {2, "\a"},
          {503, "\a"},
          {1004, "\a"},
          {1505, "\a"},
          {2006, "\a"},
          {2507, "\a"}},
         {"C\r", "V\r", "V\r", "V\r", "V\r", "V\r", "V\r"},
         {"the adapter refused V (BEL)", true, "", 0, 6, 0}},
        {"BEL to the rate",
         {{1, "\r"}, {2, "V1013\r"}, {3, "\a"}, {4, "\a"}},
         cvvs,
         {"the adapter refused the rate 500 kbit/s", true, "V1013", 0, 0, 0}},
        {"a late CR to C is no answer to V",
         {{600, "\r"}, {601, "V1013\r"}, {602, "\a"}, {603, "\r"}, {604, "\r"}},
         {"C\r", "V\r", "v\r", "C\r", "S6\r"},
         {"", true, "V1013", 1, 0, 1}},
        {"frames before C took effect are no answers",
         {{1, "t1230\rT000001230\r\r"}, {2, "t1230\rV1013\r"}, {3, "\a"}, {4, "\r"}},
         cvvs,
         {"", true, "V1013", 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Port port;
        for (const Step& step : c.steps) {
            port.Read(step.ms, step.bytes);
        }
        // Running past the open's limit makes every case end, whether it opened or failed, before
        // the state is checked.
        port.RunUntil(kOpenEndMs + 100);
        EXPECT_EQ(port.TakeWrites(), c.writes);
        const Outcome& want = c.outcome;
        // The fail reason is added to the trace so that any mismatch below shows why the open
        // failed.
        SCOPED_TRACE(port.session.FailReason());
        EXPECT_FALSE(port.session.Opening());
        EXPECT_EQ(port.session.Open(), want.failure.empty());
        EXPECT_EQ(port.session.Failed(), !want.failure.empty());
        EXPECT_EQ(port.session.FailReason(), want.failure);
        EXPECT_EQ(port.session.AnswersCommands(), want.answers);
        EXPECT_EQ(port.session.Version(), want.version);
        EXPECT_EQ(port.session.Counters().commandsUnanswered, want.unanswered);
        EXPECT_EQ(port.session.Counters().commandsRefused, want.refused);
        EXPECT_EQ(port.session.Counters().unexpectedAnswers, want.unexpected);
        // Once the open has ended and the channel is not online, no timer is left pending.
        EXPECT_EQ(port.session.NextCheckNs(), UINT64_MAX);
    }
}

TEST(SlcanSession, OpenEndsWithinItsTime) {
    {
        SCOPED_TRACE("the last V answered: no time for v nor C again, the rate gets its wait");
        Port port;
        // This read also moves the clock to 3400 ms, so the six V's are written before the answer
        // is read; S6 follows straight away, with v and a second C left out because time is short.
        port.Read(3400, "V1013\r");
        EXPECT_EQ(port.TakeWrites(), (std::vector<std::string>{"C\r", "V\r", "V\r", "V\r", "V\r",
                                                               "V\r", "V\r", "S6\r"}));
        // The open waits for the rate's answer until the limit: it is still opening at 3899 ms and
        // open at kOpenEndMs.
        port.RunUntil(3899);
        EXPECT_TRUE(port.session.Opening());
        port.RunUntil(kOpenEndMs);
        EXPECT_TRUE(port.session.Open());
        // v not asked: LAWICEL or the Arduino sketch, each question the cautious answer.
        EXPECT_EQ(port.session.Identification().candidates.Count(), 2u);
    }
    {
        SCOPED_TRACE("less time, nothing answers");
        // The third argument shortens the open to 200 ms, as the checks at 199 and 200 ms show; in
        // that time only C is written.
        Port port(500000, ChannelMode::Normal, 200);
        port.RunUntil(199);
        EXPECT_TRUE(port.session.Opening());
        port.RunUntil(200);
        EXPECT_TRUE(port.session.Failed());
        EXPECT_EQ(port.TakeWrites(), std::vector<std::string>{"C\r"});
    }
    {
        SCOPED_TRACE("less time, the rate unanswered at the end: the open stands");
        Port port(500000, ChannelMode::Normal, 200);
        port.Read(100, "\r");
        port.Read(150, "V1013\r");
        port.RunUntil(200);
        EXPECT_TRUE(port.session.Open());
        EXPECT_EQ(port.TakeWrites(), (std::vector<std::string>{"C\r", "V\r", "S6\r"}));
        // The unanswered command is S6. The open still stands because C and V were answered, and
        // running on to 1000 ms does not count it again.
        EXPECT_EQ(port.session.Counters().commandsUnanswered, 1u);
        port.RunUntil(1000);
        EXPECT_EQ(port.session.Counters().commandsUnanswered, 1u); // counted once
    }
}

TEST(SlcanSession, RateWithoutACommandFailsAtOnce) {
    // 300000 is not in the adapter's rate list, so the session fails before writing anything, and
    // GoOnline stays refused afterwards.
    Port port(300000);
    port.RunUntil(10);
    EXPECT_TRUE(port.session.Failed());
    EXPECT_EQ(port.session.FailReason(),
              "the rate 300000 is not one of the adapter's (5000, 10000, 20000, 33333, 50000, "
              "62500, 75000, 83333, 100000, 125000, 250000, 500000, 750000, 800000 or 1000000)");
    EXPECT_TRUE(port.TakeWrites().empty());
    EXPECT_FALSE(port.session.GoOnline(ChannelMode::Normal, true, port.nowNs));
}

TEST(SlcanSession, GoingOnAndOffTheBus) {
    struct Case {
        const char* name;
        bool silent;
        ChannelMode mode;
        bool rateMatches;
        const char* onCommand; // nullptr: none
        bool opens;
    };
    const Case cases[] = {
        {"normal", false, ChannelMode::Normal, true, "O\r", true},
        {"listen only", false, ChannelMode::ListenOnly, true, "L\r", true},
        {"another rate: the channel stays closed", false, ChannelMode::Normal, false, nullptr,
         false},
        {"CANable", true, ChannelMode::Normal, true, "O\r", true},
        {"CANable, listen only: it cannot, the channel stays closed", true, ChannelMode::ListenOnly,
         true, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Port port = c.silent ? OpenSilent() : OpenAnswering();
        // GoOffline returns false when the session is not online, and GoOnline returns false when
        // it already is.
        EXPECT_FALSE(port.session.GoOffline());
        port.RunUntil(2000);
        ASSERT_TRUE(port.session.GoOnline(c.mode, c.rateMatches, port.nowNs));
        EXPECT_FALSE(port.session.GoOnline(c.mode, c.rateMatches, port.nowNs));
        port.RunUntil(2001);
        EXPECT_EQ(port.TakeWrites(),
                  c.onCommand ? std::vector<std::string>{c.onCommand} : std::vector<std::string>{});
        // Online() is true even when the channel stays closed because of another rate or a
        // listen-only request the firmware cannot do; ChannelOpen() tells these cases apart.
        EXPECT_TRUE(port.session.Online());
        EXPECT_EQ(port.session.ChannelOpen(), c.opens);
        // What comes while online is the library's only when the channel is open.
        port.Read(2002, "\rt1230\r");
        EXPECT_EQ(port.TakeFrames().size(), c.opens ? 1u : 0u);

        ASSERT_TRUE(port.session.GoOffline());
        port.RunUntil(2003);
        EXPECT_EQ(port.TakeWrites(),
                  c.onCommand ? std::vector<std::string>{"C\r"} : std::vector<std::string>{});
        EXPECT_FALSE(port.session.Online());
        EXPECT_FALSE(port.session.ChannelOpen());
        port.Read(2004, "\rt1230\r");
        EXPECT_TRUE(port.TakeFrames().empty());
        // Worked count: an open channel has only the frame read at 2004 ms counted while closed,
        // which is 1; a channel that never opened also counts the one read at 2002 ms, which is 2.
        EXPECT_EQ(port.session.Counters().framesWhileClosed, c.opens ? 1u : 2u);
        // CANable: the first C only; nothing after it is awaited.
        EXPECT_EQ(port.session.Counters().commandsUnanswered, c.silent ? 1u : 0u);
    }
}

TEST(SlcanSession, ReceivedLinesWholeAndSplitAtEveryByte) {
    // The data length digit 8 is followed by kMaxLineLength zeros, so the line is longer than the
    // session keeps.
    const std::string tooLong = "t1238" + std::string(kMaxLineLength, '0') + "\r";
    const std::string notText("t12\x01\x33\x30\r", 7);    // a byte that is not text
    const std::string stream = std::string("t1232AA55\r"  // a frame
                                           "T18FEF1000\r" // a frame
                                           "t10010A 9\r"  // a frame, trailing characters counted
                                           "r1234\r"      // a remote frame: skipped
                                           "d1230\r"      // CAN FD: skipped
                                           "t12G0\r"      // not a frame
                                           "hello\r"      // nor this
                                           "\r") +        // an answer nothing awaits
                               tooLong +
                               notText + "t7FF0\r";
    // The four frames the stream must yield; the third is t100 with one data byte 0A, and its
    // trailing " 9" is counted but does not stop the frame.
    const std::vector<CanFrame> frames = {
        {0x123, Std, 2, {0xAA, 0x55}},
        {0x18FEF100, IdentifierFormat::Extended, 0, {}},
        {0x100, Std, 1, {0x0A}},
        {0x7FF, Std, 0, {}},
    };
    // The stream goes in as a first piece up to cut at 2500 ms, then in pieces of step bytes at
    // 2600 ms plus their offset. The same frames and counters must come out however the bytes are
    // split.
    auto read = [&](size_t cut, size_t step) {
        Port port = Online(false);
        port.Read(2500, stream.substr(0, cut));
        for (size_t pos = cut; pos < stream.size(); pos += step) {
            port.Read(2600 + pos, stream.substr(pos, step));
        }
        EXPECT_EQ(port.TakeFrames(), frames);
        const AdapterCounters& counters = port.session.Counters();
        EXPECT_EQ(counters.framesReceived, 4u);
        EXPECT_EQ(counters.framesTrailing, 1u);
        EXPECT_EQ(counters.remoteFramesSkipped, 1u);
        EXPECT_EQ(counters.fdFramesSkipped, 1u);
        EXPECT_EQ(counters.otherLinesSkipped, 2u);
        EXPECT_EQ(counters.unexpectedAnswers, 1u);
        EXPECT_EQ(counters.linesTooLong, 1u);
        EXPECT_EQ(counters.linesNotText, 1u);
        EXPECT_EQ(counters.framesWhileClosed, 0u);
        EXPECT_TRUE(port.TakeWrites().empty());
        // The summary is returned so that a caller can compare it once; it names only the counters
        // that are not zero.
        return port.session.Summary();
    };
    // With cut equal to the whole size, the loop sends nothing more, so this is the stream in a
    // single read.
    EXPECT_EQ(read(stream.size(), 1),
              "frames received 4, frames with characters after them ignored 1, remote frames "
              "skipped 1, CAN FD frames skipped 1, "
              "other lines skipped 2, lines too long dropped 1, lines not text dropped 1, "
              "unexpected answers 1");
    // Each cut point splits the stream into two reads; a step the size of the whole stream sends
    // the rest in one piece.
    for (size_t cut = 0; cut < stream.size(); ++cut) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        read(cut, stream.size());
    }
    SCOPED_TRACE("a byte at a time");
    read(0, 1);
}

// Each line's last four hex digits are the adapter's millisecond stamp, which wraps after 59999.
// The last frame of a read is stamped at its arrival, and earlier frames are placed back by the
// adapter's differences.
TEST(SlcanSession, StampsOfOneReadAndTheWrap) {
    Port port = Online(false);
    struct Case {
        uint64_t arrivalMs;
        std::string bytes;
        std::vector<uint64_t> stampsMs;
    };
    const Case cases[] = {
        // adapter 59984, 59994, then 5 after the wrap: 10 and 11 ms apart
        {2500, "t1230EA50\rt1230EA5A\rt12300005\r", {2479, 2489, 2500}},
        {2600, "t1230000A\r", {2600}},
        // not before the last read's frame, though the adapter says 5 s back
        {2700, "t12300001\rt12301389\r", {2600, 2700}},
        {2800, "t1230\rt1230\r", {2800, 2800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        port.Read(c.arrivalMs, c.bytes);
        std::vector<AdapterFrame> frames;
        port.session.TakeAdapterFrames(frames);
        ASSERT_EQ(frames.size(), c.stampsMs.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].stampNs, c.stampsMs[i] * kMs) << i;
            EXPECT_EQ(frames[i].arrivalNs, c.arrivalMs * kMs) << i;
        }
    }
}

// An answer read 10 ms after the frame is written is matched to it. With no answer, running on to
// 2700 ms makes the frame count as unanswered.
TEST(SlcanSession, SendingWithAnswers) {
    struct Case {
        const char* name;
        std::string answer; // empty: none
        uint64_t confirmed;
        uint64_t refused;
        uint64_t unanswered;
    };
    // z, Z and a bare CR each confirm a sent frame; only BEL refuses one and raises an event.
    const Case cases[] = {
        {"z", "z\r", 1, 0, 0},      {"Z (some answer Z to t)", "Z\r", 1, 0, 0},
        {"CR", "\r", 1, 0, 0},      {"BEL: refused", "\a", 0, 1, 0},
        {"no answer", "", 0, 0, 1},
    };
    const CanFrame frame{0x123, Std, 2, {0xAA, 0x55}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Port port = Online(false);
        EXPECT_EQ(port.session.SendFrame(frame), SlcanSession::SendResult::Queued);
        port.RunUntil(2100);
        EXPECT_EQ(port.TakeWrites(), std::vector<std::string>{"t1232AA55\r"});
        if (!c.answer.empty()) {
            port.Read(2110, c.answer);
        }
        port.RunUntil(2700);
        const AdapterCounters& counters = port.session.Counters();
        EXPECT_EQ(counters.framesSent, 1u);
        EXPECT_EQ(counters.framesConfirmed, c.confirmed);
        EXPECT_EQ(counters.framesRefused, c.refused);
        EXPECT_EQ(counters.framesUnanswered, c.unanswered);
        EXPECT_EQ(counters.unexpectedAnswers, 0u);
        EXPECT_EQ(port.TakeEventKinds(),
                  c.refused ? std::vector<AdapterEvent::Kind>{AdapterEvent::Kind::FrameRefused}
                            : std::vector<AdapterEvent::Kind>{});
    }
}

TEST(SlcanSession, RefusalsSaidOnceAndCounted) {
    const CanFrame frame{0x100, Std, 1, {0x01}};
    {
        SCOPED_TRACE("frames refused");
        Port port = Online(false);
        port.session.SendFrame(frame);
        port.session.SendFrame(frame);
        // Two BELs refuse both queued frames and count 2, but the FrameRefused event is raised
        // only once.
        port.Read(2100, "\a\a");
        EXPECT_EQ(port.session.Counters().framesRefused, 2u);
        EXPECT_EQ(port.TakeEventKinds(),
                  std::vector<AdapterEvent::Kind>{AdapterEvent::Kind::FrameRefused});
    }
    {
        SCOPED_TRACE("listen only");
        Port port = Online(false, ChannelMode::ListenOnly);
        EXPECT_EQ(port.session.SendFrame(frame), SlcanSession::SendResult::ListenOnly);
        EXPECT_EQ(port.session.SendFrame(frame), SlcanSession::SendResult::ListenOnly);
        port.RunUntil(2100);
        EXPECT_TRUE(port.TakeWrites().empty());
        EXPECT_EQ(port.session.Counters().sendsListenOnly, 2u);
        EXPECT_EQ(port.TakeEventKinds(),
                  std::vector<AdapterEvent::Kind>{AdapterEvent::Kind::ListenOnlySend});
    }
    {
        SCOPED_TRACE("another rate");
        Port port = OpenAnswering();
        for (int round = 0; round < 2; ++round) {
            // With false as the rate match, the channel stays closed each round, so sends return
            // Closed. No status polls are written in the following 3000 ms, and the OtherRate
            // event is raised once over both rounds.
            port.session.GoOnline(ChannelMode::Normal, false, port.nowNs);
            EXPECT_EQ(port.session.SendFrame(frame), SlcanSession::SendResult::Closed);
            port.RunUntil(port.nowNs / kMs + 3000); // no status polls either
            port.session.GoOffline();
        }
        EXPECT_TRUE(port.TakeWrites().empty());
        EXPECT_EQ(port.session.Counters().sendsWhileClosed, 2u);
        EXPECT_EQ(port.TakeEventKinds(),
                  std::vector<AdapterEvent::Kind>{AdapterEvent::Kind::OtherRate});
    }
    {
        SCOPED_TRACE("O refused");
        Port port = OpenAnswering();
        port.session.GoOnline(ChannelMode::Normal, true, port.nowNs);
        // The BEL answers the O, so the channel stays closed. The frame read at 20 ms is counted
        // while closed, and no polls follow.
        port.Read(10, "\a");
        EXPECT_FALSE(port.session.ChannelOpen());
        EXPECT_EQ(port.session.SendFrame(frame), SlcanSession::SendResult::Closed);
        port.Read(20, "t1230\r");
        port.RunUntil(3000);
        EXPECT_EQ(port.TakeWrites(), std::vector<std::string>{"O\r"}); // no polls, no frame
        EXPECT_EQ(port.session.Counters().framesWhileClosed, 1u);
        EXPECT_EQ(port.session.Counters().commandsRefused, 1u);
        EXPECT_EQ(port.TakeEventKinds(),
                  std::vector<AdapterEvent::Kind>{AdapterEvent::Kind::ChannelRefused});
        port.session.GoOffline();
        port.RunUntil(3001);
        // Going offline writes no C, because the O was refused.
        EXPECT_TRUE(port.TakeWrites().empty()); // the channel was never open
    }
}

TEST(SlcanSession, SilentFirmwareAwaitsNoAnswers) {
    Port port = Online(true);
    for (uint32_t id = 1; id <= 3; ++id) {
        EXPECT_EQ(port.session.SendFrame(CanFrame{id, Std, 0, {}}),
                  SlcanSession::SendResult::Queued);
    }
    // Running until 6000 ms writes the frames in order and no F, and nothing is awaited, so no
    // frame is counted unanswered.
    port.RunUntil(6000);
    // No status read either: the stock CANables have no F.
    EXPECT_EQ(port.TakeWrites(), (std::vector<std::string>{"t0010\r", "t0020\r", "t0030\r"}));
    const AdapterCounters& counters = port.session.Counters();
    EXPECT_EQ(counters.framesSent, 3u);
    EXPECT_EQ(counters.framesUnanswered, 0u);
    EXPECT_EQ(counters.framesConfirmed, 0u);
    EXPECT_TRUE(port.TakeEventKinds().empty());
    // Nothing is left to wait for on a firmware that answers nothing, so no check time is set.
    EXPECT_EQ(port.session.NextCheckNs(), UINT64_MAX);
}

// LAWICEL's flags are the SJA1000's interrupt flags: events since the last
// read. Each is said once; a quiet answer says nothing.
TEST(SlcanSession, StatusEventsSaidOnce) {
    Port port = Online(false);
    // F24 sets these two event bits; StatusEventsNow reports them until an answer clears them.
    constexpr uint8_t passiveWarning = kEventErrorPassive | kEventErrorWarning;
    struct Poll {
        std::string answer; // empty: none
        const char* said;   // nullptr: nothing
        uint8_t events;
    };
    // Worked counts for the summary: error passive and error warning are seen again by the second
    // F24, by the split F2 and 4, and by the F24 after going online again, which makes 3. Overrun
    // and bus error are seen again once, by F89.
    const Poll polls[] = {
        {"F00\r", nullptr, 0},
        {"F24\r", "bus status: error passive, error warning (F24)", passiveWarning},
        {"F24\r", nullptr, passiveWarning}, // seen again: counted
        {"F2", nullptr, passiveWarning},    // the rest comes later
        {"4\r", nullptr, passiveWarning},
        {"F42\r", nullptr, 0}, // arbitration lost, transmit FIFO full: no event said
        {"F88\r", "bus status: overrun, bus error (F88)", kEventOverrun | kEventBusError},
        {"\a", nullptr, kEventOverrun | kEventBusError}, // refused now and then: counted
        {"", nullptr, kEventOverrun | kEventBusError},   // unanswered now and then: counted
        {"F89\r", nullptr, kEventOverrun | kEventBusError},
        {"F00\r", nullptr, 0}, // never "no errors" after events
    };
    uint64_t pollMs = 3000;
    for (const Poll& poll : polls) {
        SCOPED_TRACE(poll.answer);
        // The "4\r" finishes the previous poll's split answer, so no new poll is awaited for it
        // and the clock is not advanced.
        if (poll.answer != "4\r") {
            port.RunUntil(pollMs);
            // Polls are written 1000 ms apart, the first 1000 ms after going online at 2000 ms;
            // the answer is read 10 ms after each one.
            EXPECT_EQ(port.TakeWrites(), std::vector<std::string>{"F\r"});
            pollMs += 1000;
        }
        if (!poll.answer.empty()) {
            port.Read(port.nowNs / kMs + 10, poll.answer);
        }
        std::vector<AdapterEvent> events;
        port.session.TakeEvents(events);
        if (poll.said == nullptr) {
            EXPECT_TRUE(events.empty());
        } else {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].kind, AdapterEvent::Kind::StatusChanged);
            EXPECT_EQ(events[0].text, poll.said);
            EXPECT_EQ(events[0].status, poll.events);
        }
        // A BEL or a missing answer keeps the last status; an F00 or F42 answer clears it to 0.
        EXPECT_EQ(port.session.StatusEventsNow(), poll.events);
    }
    EXPECT_EQ(port.session.Counters().commandsRefused, 1u);
    EXPECT_EQ(port.session.Counters().commandsUnanswered, 1u);

    // Offline: a poll due but not yet written is not sent to the closed channel.
    port.RunUntil(pollMs - 1);
    // Tick makes the next poll due, and going offline before Drain means only the C reaches the
    // port.
    port.session.Tick(pollMs * kMs);
    port.session.GoOffline();
    port.Drain();
    EXPECT_EQ(port.TakeWrites(), std::vector<std::string>{"C\r"});
    EXPECT_EQ(port.session.StatusEventsNow(), 0);
    // Online again: events said before are counted, not said again.
    port.Read(pollMs + 100, "\r");
    port.session.GoOnline(ChannelMode::Normal, true, port.nowNs);
    port.Read(pollMs + 101, "\r");
    port.RunUntil(pollMs + 1101);
    EXPECT_EQ(port.TakeWrites(), (std::vector<std::string>{"O\r", "F\r"}));
    port.Read(pollMs + 1110, "F24\r");
    EXPECT_TRUE(port.TakeEventKinds().empty());
    EXPECT_EQ(port.session.Summary(),
              "commands unanswered 1, commands refused 1, status events seen again: error "
              "passive 3, error warning 3, overrun 1, bus error 1");
}

TEST(SlcanSession, StatusRefusedFromTheStart) {
    Port port = Online(false);
    // The first poll is written at 3000 ms, 1000 ms after going online; once it is refused with
    // BEL, no further F is written through 8000 ms.
    port.RunUntil(3000);
    EXPECT_EQ(port.TakeWrites(), std::vector<std::string>{"F\r"});
    port.Read(3010, "\a");
    port.RunUntil(8000);
    EXPECT_TRUE(port.TakeWrites().empty());
    std::vector<AdapterEvent> events;
    port.session.TakeEvents(events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, AdapterEvent::Kind::NoStatus);
    EXPECT_EQ(events[0].text, "the adapter refuses F (BEL): the bus status is not read");
}

TEST(SlcanSession, AnswersInTheOrderOfTheCommands) {
    Port port = Online(false);
    const CanFrame a{0x00A, Std, 0, {}};
    const CanFrame b{0x00B, Std, 0, {}};
    port.RunUntil(2999);
    port.session.SendFrame(a);
    // A is written before the poll that falls due at 3000 ms, so answers are awaited in the order
    // A, F, B.
    port.RunUntil(3000); // A written, then the status poll
    port.session.SendFrame(b);
    port.RunUntil(3001);
    EXPECT_EQ(port.TakeWrites(), (std::vector<std::string>{"t00A0\r", "F\r", "t00B0\r"}));
    // The F00 arrives while A's answer is still awaited first, so A is counted unanswered and the
    // F00 answers the poll. The following z then answers B.
    port.Read(3010, "F00\r"); // A's answer was lost
    EXPECT_EQ(port.session.Counters().framesUnanswered, 1u);
    port.Read(3011, "z\r");
    EXPECT_EQ(port.session.Counters().framesConfirmed, 1u);
    // Nothing is awaited any more, so each of these three lines counts as unexpected, and no
    // further frame is counted unanswered.
    port.Read(3012, "z\rF00\rV1013\r");
    EXPECT_EQ(port.session.Counters().unexpectedAnswers, 3u);
    EXPECT_EQ(port.session.Counters().framesUnanswered, 1u);
}

TEST(SlcanSession, AwaitedAnswersAreBounded) {
    Port port = Online(false);
    // One send more than the session tracks: the oldest frame is dropped from the awaited list at
    // once and counted unanswered.
    const size_t count = SlcanSession::kMaxAwaited + 1;
    for (size_t i = 0; i < count; ++i) {
        port.session.SendFrame(CanFrame{0x100, Std, 0, {}});
    }
    port.Drain();
    EXPECT_EQ(port.TakeWrites().size(), count);
    EXPECT_EQ(port.session.Counters().framesUnanswered, 1u); // the oldest, no longer awaited
    std::string answers;
    for (size_t i = 0; i < SlcanSession::kMaxAwaited; ++i) {
        answers += "z\r";
    }
    // One z for each tracked frame confirms them all, with none left over as unexpected.
    port.Read(2100, answers);
    EXPECT_EQ(port.session.Counters().framesConfirmed, SlcanSession::kMaxAwaited);
    EXPECT_EQ(port.session.Counters().unexpectedAnswers, 0u);
}

TEST(SlcanSession, SummaryOfTheLibrarysFrames) {
    Port port = Online(false);
    EXPECT_EQ(port.session.Summary(), "nothing received or sent");
    port.session.SendFrame(CanFrame{0x100, Std, 0, {}});
    port.session.SendFrame(CanFrame{0x101, Std, 0, {}});
    port.session.SendFrame(CanFrame{0x102, Std, 0, {}});
    // The z confirms the first frame and the BEL refuses the second. The third has no answer by
    // 2700 ms and is counted unanswered.
    port.Read(2100, "z\r\a");
    port.RunUntil(2700);
    EXPECT_EQ(port.session.Summary(), "frames sent 3, frames confirmed 1, "
                                      "frames refused by the adapter 1, frames unanswered 1");
}

} // namespace
} // namespace zarnsim::slcan
