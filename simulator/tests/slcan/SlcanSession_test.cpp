// The conversation with an slcan adapter without a port: the open sequence
// with answering, silent and absent adapters; going on and off the bus;
// frames received (whole and split at every byte) and their stamps; the
// library's frames with their answers; the status polls. Every command
// written is checked to be whole, and never a bare CR or Z.
#include "simulator/slcan/SlcanSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zarnsim::slcan {
namespace {

constexpr IdentifierFormat Std = IdentifierFormat::Standard;
constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kOpenEndMs = 3000;
const char kCanableVersion[] = "a1b2c3d github.com/normaldotcom/canable-fw.git";

// Text ended by one CR, never a bare CR nor a Z command.
void ExpectWholeCommand(const std::string& command) {
    ASSERT_GE(command.size(), 2u) << command;
    EXPECT_EQ(command.find('\r'), command.size() - 1) << command;
    EXPECT_NE(command.front(), 'Z') << command;
    for (size_t i = 0; i + 1 < command.size(); ++i) {
        EXPECT_TRUE(command[i] > 0x20 && command[i] < 0x7F) << command;
    }
}

// The port's thread in short: writes what the session has, ticks when it
// asks to, hands it what the adapter sends.
struct Port {
    explicit Port(uint32_t bitRate = 500000) : session(bitRate, kOpenEndMs * kMs) {}

    void Drain() {
        std::string out;
        while (session.NextWrite(out, nowNs)) {
            ExpectWholeCommand(out);
            writes.push_back(out);
        }
    }
    void RunUntil(uint64_t ms) {
        Drain();
        for (int guard = 0; guard < 100000; ++guard) {
            const uint64_t next = session.NextCheckNs();
            if (next > ms * kMs) {
                break;
            }
            nowNs = std::max(nowNs, next);
            session.Tick(nowNs);
            Drain();
        }
        nowNs = std::max(nowNs, ms * kMs);
        Drain();
    }
    void Read(uint64_t ms, const std::string& bytes) {
        RunUntil(ms);
        session.Received(bytes, nowNs);
        session.Tick(nowNs);
        Drain();
    }
    std::vector<std::string> TakeWrites() {
        std::vector<std::string> taken;
        taken.swap(writes);
        return taken;
    }
    std::vector<AdapterEvent::Kind> TakeEventKinds() {
        std::vector<AdapterEvent> events;
        session.TakeEvents(events);
        std::vector<AdapterEvent::Kind> kinds;
        for (const AdapterEvent& event : events) {
            kinds.push_back(event.kind);
        }
        return kinds;
    }
    std::vector<CanFrame> TakeFrames() {
        std::vector<AdapterFrame> frames;
        session.TakeAdapterFrames(frames);
        std::vector<CanFrame> taken;
        for (const AdapterFrame& frame : frames) {
            taken.push_back(frame.frame);
        }
        return taken;
    }

    SlcanSession session;
    uint64_t nowNs = 0;
    std::vector<std::string> writes;
};

// LAWICEL's CANUSB and the fuller firmwares: CR to C, the version, CR to the rate.
Port OpenAnswering() {
    Port port;
    port.Read(1, "\r");
    port.Read(2, "V1013\r");
    port.Read(3, "\r");
    EXPECT_TRUE(port.session.Open());
    EXPECT_TRUE(port.session.AnswersCommands());
    port.TakeWrites();
    return port;
}

// CANable's stock firmware: V answered with its own text, nothing else.
Port OpenSilent() {
    Port port;
    port.Read(510, std::string(kCanableVersion) + "\r");
    port.RunUntil(1010);
    EXPECT_TRUE(port.session.Open());
    EXPECT_FALSE(port.session.AnswersCommands());
    port.TakeWrites();
    return port;
}

// Online on the adapter's rate at 2 s, the O answered where the adapter answers.
Port Online(bool silent, ChannelMode mode = ChannelMode::Normal) {
    Port port = silent ? OpenSilent() : OpenAnswering();
    port.RunUntil(2000);
    EXPECT_TRUE(port.session.GoOnline(mode, true, port.nowNs));
    if (!silent) {
        port.Read(2001, "\r");
    }
    port.RunUntil(2001);
    port.TakeWrites();
    return port;
}

TEST(SlcanSession, OpenSequence) {
    struct Step {
        uint64_t ms;
        std::string bytes;
    };
    struct Outcome {
        std::string failure; // empty: open
        bool answers;
        std::string version;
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
    const std::vector<std::string> cvs = {"C\r", "V\r", "S6\r"};
    const std::vector<std::string> cvvvv = {"C\r", "V\r", "V\r", "V\r", "V\r"};
    const std::vector<std::string> cvvs = {"C\r", "V\r", "V\r", "S6\r"};
    const std::string noV = "no answer to V (is an slcan adapter on this port?)";
    const Case cases[] = {
        {"CR to each command (LAWICEL CANUSB)",
         {{1, "\r"}, {2, "V1013\r"}, {3, "\r"}},
         cvs,
         {"", true, "V1013", 0, 0, 0}},
        {"BEL to C, the channel being closed already",
         {{1, "\a"}, {2, "V1013\r"}, {3, "\r"}},
         cvs,
         {"", true, "V1013", 0, 0, 0}},
        {"only V answered, with the firmware's own text (CANable)",
         {{510, std::string(kCanableVersion) + "\r"}},
         cvs,
         {"", false, kCanableVersion, 2, 0, 0}},
        {"answers split anywhere",
         {{1, "\r"}, {2, "V10"}, {3, "13\r"}, {4, "\r\n"}},
         cvs,
         {"", true, "V1013", 0, 0, 0}},
        {"nothing answers", {}, cvvvv, {noV, false, "", 5, 0, 0}},
        {"bytes that are not text (another device, another baud rate)",
         {{100, "\xF0\x83\r\x91\xFE\r"}, {700, "\x80\x80\r"}},
         cvvvv,
         {noV, false, "", 5, 0, 0}},
        {"an adapter still starting answers the second V",
         {{1100, "V0100\r"}, {1101, "\r"}},
         cvvs,
         {"", true, "V0100", 2, 0, 0}},
        {"V refused once (the rest of older input), then answered",
         {{1, "\r"}, {2, "\a"}, {600, "V1013\r"}, {601, "\r"}},
         cvvs,
         {"", true, "V1013", 0, 1, 0}},
        {"V refused every time",
         {{1, "\r"}, {2, "\a"}, {503, "\a"}, {1004, "\a"}, {1505, "\a"}},
         cvvvv,
         {"the adapter refused V (BEL)", true, "", 0, 4, 0}},
        {"BEL to the rate",
         {{1, "\r"}, {2, "V1013\r"}, {3, "\a"}},
         cvs,
         {"the adapter refused the rate 500 kbit/s", true, "V1013", 0, 0, 0}},
        {"a late CR to C is no answer to V",
         {{600, "\r"}, {601, "V1013\r"}, {602, "\r"}},
         cvs,
         {"", true, "V1013", 1, 0, 1}},
        {"frames before C took effect are no answers",
         {{1, "t1230\rT000001230\r\r"}, {2, "t1230\rV1013\r"}, {3, "\r"}},
         cvs,
         {"", true, "V1013", 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Port port;
        for (const Step& step : c.steps) {
            port.Read(step.ms, step.bytes);
        }
        port.RunUntil(kOpenEndMs + 100);
        EXPECT_EQ(port.TakeWrites(), c.writes);
        const Outcome& want = c.outcome;
        EXPECT_FALSE(port.session.Opening());
        EXPECT_EQ(port.session.Open(), want.failure.empty());
        EXPECT_EQ(port.session.Failed(), !want.failure.empty());
        EXPECT_EQ(port.session.FailReason(), want.failure);
        EXPECT_EQ(port.session.AnswersCommands(), want.answers);
        EXPECT_EQ(port.session.Version(), want.version);
        EXPECT_EQ(port.session.Counters().commandsUnanswered, want.unanswered);
        EXPECT_EQ(port.session.Counters().commandsRefused, want.refused);
        EXPECT_EQ(port.session.Counters().unexpectedAnswers, want.unexpected);
        EXPECT_EQ(port.session.NextCheckNs(), UINT64_MAX);
    }
}

TEST(SlcanSession, OpenEndsWithinItsTime) {
    {
        SCOPED_TRACE("the last V answered: the rate still gets its wait");
        Port port;
        port.Read(2400, "V1013\r");
        EXPECT_EQ(port.TakeWrites(),
                  (std::vector<std::string>{"C\r", "V\r", "V\r", "V\r", "V\r", "S6\r"}));
        port.RunUntil(kOpenEndMs);
        EXPECT_TRUE(port.session.Open());
    }
    {
        SCOPED_TRACE("less time, nothing answers");
        Port port;
        port.session = SlcanSession(500000, 200 * kMs);
        port.RunUntil(199);
        EXPECT_TRUE(port.session.Opening());
        port.RunUntil(200);
        EXPECT_TRUE(port.session.Failed());
        EXPECT_EQ(port.TakeWrites(), std::vector<std::string>{"C\r"});
    }
    {
        SCOPED_TRACE("less time, the rate unanswered at the end: the open stands");
        Port port;
        port.session = SlcanSession(500000, 200 * kMs);
        port.Read(100, "\r");
        port.Read(150, "V1013\r");
        port.RunUntil(200);
        EXPECT_TRUE(port.session.Open());
        EXPECT_EQ(port.TakeWrites(), (std::vector<std::string>{"C\r", "V\r", "S6\r"}));
        EXPECT_EQ(port.session.Counters().commandsUnanswered, 1u);
        port.RunUntil(1000);
        EXPECT_EQ(port.session.Counters().commandsUnanswered, 1u); // counted once
    }
}

TEST(SlcanSession, RateWithoutACommandFailsAtOnce) {
    Port port(300000);
    port.RunUntil(10);
    EXPECT_TRUE(port.session.Failed());
    EXPECT_EQ(port.session.FailReason(),
              "the rate 300000 is not one of the adapter's (10000, 20000, 50000, 100000, 125000, "
              "250000, 500000, 800000 or 1000000)");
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
    };
    const Case cases[] = {
        {"normal", false, ChannelMode::Normal, true, "O\r"},
        {"listen only", false, ChannelMode::ListenOnly, true, "L\r"},
        {"another rate: the channel stays closed", false, ChannelMode::Normal, false, nullptr},
        {"silent firmware", true, ChannelMode::Normal, true, "O\r"},
        {"silent firmware, listen only", true, ChannelMode::ListenOnly, true, "L\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Port port = c.silent ? OpenSilent() : OpenAnswering();
        EXPECT_FALSE(port.session.GoOffline());
        port.RunUntil(2000);
        ASSERT_TRUE(port.session.GoOnline(c.mode, c.rateMatches, port.nowNs));
        EXPECT_FALSE(port.session.GoOnline(c.mode, c.rateMatches, port.nowNs));
        port.RunUntil(2001);
        EXPECT_EQ(port.TakeWrites(),
                  c.onCommand ? std::vector<std::string>{c.onCommand} : std::vector<std::string>{});
        EXPECT_TRUE(port.session.Online());
        EXPECT_EQ(port.session.ChannelOpen(), c.rateMatches);
        // What comes while online is the library's only when the channel is open.
        port.Read(2002, "\rt1230\r");
        EXPECT_EQ(port.TakeFrames().size(), c.rateMatches ? 1u : 0u);

        ASSERT_TRUE(port.session.GoOffline());
        port.RunUntil(2003);
        EXPECT_EQ(port.TakeWrites(),
                  c.onCommand ? std::vector<std::string>{"C\r"} : std::vector<std::string>{});
        EXPECT_FALSE(port.session.Online());
        EXPECT_FALSE(port.session.ChannelOpen());
        port.Read(2004, "\rt1230\r");
        EXPECT_TRUE(port.TakeFrames().empty());
        EXPECT_EQ(port.session.Counters().framesWhileClosed, c.rateMatches ? 1u : 2u);
        EXPECT_EQ(port.session.Counters().commandsUnanswered, c.silent ? 2u : 0u);
    }
}

TEST(SlcanSession, ReceivedLinesWholeAndSplitAtEveryByte) {
    const std::string tooLong = "t1238" + std::string(21, '0') + "\r"; // longer than a frame
    const std::string notText("t12\x01\x33\x30\r", 7);                 // a byte that is not text
    const std::string stream = std::string("t1232AA55\r"               // a frame
                                           "T18FEF1000\r"              // a frame
                                           "r1234\r"                   // a remote frame: skipped
                                           "d1230\r"                   // CAN FD: skipped
                                           "t12G0\r"                   // not a frame
                                           "hello\r"                   // nor this
                                           "\r") +                     // an answer nothing awaits
                               tooLong +
                               notText + "t7FF0\r";
    const std::vector<CanFrame> frames = {
        {0x123, Std, 2, {0xAA, 0x55}},
        {0x18FEF100, IdentifierFormat::Extended, 0, {}},
        {0x7FF, Std, 0, {}},
    };
    auto read = [&](size_t cut, size_t step) {
        Port port = Online(false);
        port.Read(2500, stream.substr(0, cut));
        for (size_t pos = cut; pos < stream.size(); pos += step) {
            port.Read(2600 + pos, stream.substr(pos, step));
        }
        EXPECT_EQ(port.TakeFrames(), frames);
        const AdapterCounters& counters = port.session.Counters();
        EXPECT_EQ(counters.framesReceived, 3u);
        EXPECT_EQ(counters.remoteFramesSkipped, 1u);
        EXPECT_EQ(counters.fdFramesSkipped, 1u);
        EXPECT_EQ(counters.otherLinesSkipped, 2u);
        EXPECT_EQ(counters.unexpectedAnswers, 1u);
        EXPECT_EQ(counters.linesTooLong, 1u);
        EXPECT_EQ(counters.linesNotText, 1u);
        EXPECT_EQ(counters.framesWhileClosed, 0u);
        EXPECT_TRUE(port.TakeWrites().empty());
        return port.session.Summary();
    };
    EXPECT_EQ(read(stream.size(), 1),
              "frames received 3, remote frames skipped 1, CAN FD frames skipped 1, "
              "other lines skipped 2, lines too long dropped 1, lines not text dropped 1, "
              "unexpected answers 1");
    for (size_t cut = 0; cut < stream.size(); ++cut) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        read(cut, stream.size());
    }
    SCOPED_TRACE("a byte at a time");
    read(0, 1);
}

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

TEST(SlcanSession, SendingWithAnswers) {
    struct Case {
        const char* name;
        std::string answer; // empty: none
        uint64_t confirmed;
        uint64_t refused;
        uint64_t unanswered;
    };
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
        EXPECT_TRUE(port.TakeWrites().empty()); // the channel was never open
    }
}

TEST(SlcanSession, SilentFirmwareAwaitsNoAnswers) {
    Port port = Online(true);
    for (uint32_t id = 1; id <= 3; ++id) {
        EXPECT_EQ(port.session.SendFrame(CanFrame{id, Std, 0, {}}),
                  SlcanSession::SendResult::Queued);
    }
    port.RunUntil(6000);
    // The status read once: not answered, so never again.
    EXPECT_EQ(port.TakeWrites(),
              (std::vector<std::string>{"t0010\r", "t0020\r", "t0030\r", "F\r"}));
    const AdapterCounters& counters = port.session.Counters();
    EXPECT_EQ(counters.framesSent, 3u);
    EXPECT_EQ(counters.framesUnanswered, 0u);
    EXPECT_EQ(counters.framesConfirmed, 0u);
    EXPECT_EQ(port.TakeEventKinds(), std::vector<AdapterEvent::Kind>{AdapterEvent::Kind::NoStatus});
    EXPECT_EQ(port.session.NextCheckNs(), UINT64_MAX);
}

TEST(SlcanSession, StatusChangesSaidOnce) {
    Port port = Online(false);
    struct Poll {
        std::string answer; // empty: none
        const char* said;   // nullptr: nothing
        uint8_t flags;
    };
    const Poll polls[] = {
        {"F00\r", nullptr, 0},
        {"F24\r", "bus status: error warning, error passive (F24)",
         kStatusErrorWarning | kStatusErrorPassive},
        {"F24\r", nullptr, kStatusErrorWarning | kStatusErrorPassive},
        {"F2", nullptr, kStatusErrorWarning | kStatusErrorPassive}, // the rest comes later
        {"4\r", nullptr, kStatusErrorWarning | kStatusErrorPassive},
        {"F42\r", "bus status: no errors (F42)", 0},
        {"F88\r", "bus status: bus error, overrun (received frames lost) (F88)",
         kStatusBusError | kStatusOverrun},
        {"\a", nullptr, kStatusBusError | kStatusOverrun},    // refused now and then: counted
        {"", nullptr, kStatusBusError | kStatusOverrun},      // unanswered now and then: counted
        {"F89\r", nullptr, kStatusBusError | kStatusOverrun}, // other bits, the same flags
    };
    uint64_t pollMs = 3000;
    for (const Poll& poll : polls) {
        SCOPED_TRACE(poll.answer);
        if (poll.answer != "4\r") {
            port.RunUntil(pollMs);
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
            EXPECT_EQ(events[0].status, poll.flags);
        }
        EXPECT_EQ(port.session.StatusFlagsNow(), poll.flags);
    }
    EXPECT_EQ(port.session.Counters().commandsRefused, 1u);
    EXPECT_EQ(port.session.Counters().commandsUnanswered, 1u);

    // Offline: a poll due but not yet written is not sent to the closed channel.
    port.RunUntil(pollMs - 1);
    port.session.Tick(pollMs * kMs);
    port.session.GoOffline();
    port.Drain();
    EXPECT_EQ(port.TakeWrites(), std::vector<std::string>{"C\r"});
    EXPECT_EQ(port.session.StatusFlagsNow(), 0);
    // Online again, the flags are told afresh.
    port.Read(pollMs + 100, "\r");
    port.session.GoOnline(ChannelMode::Normal, true, port.nowNs);
    port.Read(pollMs + 101, "\r");
    port.RunUntil(pollMs + 1101);
    EXPECT_EQ(port.TakeWrites(), (std::vector<std::string>{"O\r", "F\r"}));
    port.Read(pollMs + 1110, "F24\r");
    EXPECT_EQ(port.TakeEventKinds(),
              std::vector<AdapterEvent::Kind>{AdapterEvent::Kind::StatusChanged});
}

TEST(SlcanSession, StatusRefusedFromTheStart) {
    Port port = Online(false);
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
    port.RunUntil(3000); // A written, then the status poll
    port.session.SendFrame(b);
    port.RunUntil(3001);
    EXPECT_EQ(port.TakeWrites(), (std::vector<std::string>{"t00A0\r", "F\r", "t00B0\r"}));
    port.Read(3010, "F00\r"); // A's answer was lost
    EXPECT_EQ(port.session.Counters().framesUnanswered, 1u);
    port.Read(3011, "z\r");
    EXPECT_EQ(port.session.Counters().framesConfirmed, 1u);
    port.Read(3012, "z\rF00\rV1013\r");
    EXPECT_EQ(port.session.Counters().unexpectedAnswers, 3u);
    EXPECT_EQ(port.session.Counters().framesUnanswered, 1u);
}

TEST(SlcanSession, AwaitedAnswersAreBounded) {
    Port port = Online(false);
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
    port.Read(2100, "z\r\a");
    port.RunUntil(2700);
    EXPECT_EQ(port.session.Summary(), "frames sent 3, frames confirmed 1, "
                                      "frames refused by the adapter 1, frames unanswered 1");
}

} // namespace
} // namespace zarnsim::slcan
