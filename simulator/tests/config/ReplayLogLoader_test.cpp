// A candump log as the simulator's replay: what real captures hold (remote
// frames, time stamps that step back, a last line cut short) replayed with one
// note a kind; what is still no candump log is an error with line and reason.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "simulator/config/ReplayLogLoader.h"

namespace zarnsim {
namespace {

// What the log reader counted (candump/Candump_test.cpp reads these logs),
// as notes.
struct NoteCase {
    const char* name;
    CandumpOddity remoteFrames;
    CandumpOddity stepsBack;
    uint64_t firstStepBackNs;
    std::optional<CandumpLineFault> cutLastLine;
    size_t noteLine; // the one note's line
    const char* note;
};

static const NoteCase kNotes[] = {
    {"remote frames are skipped and counted",
     {2, 2},
     {},
     0,
     std::nullopt,
     2,
     "remote frame skipped, the online data records have no remote bit (2 in all)"},
    {"a step back in time is no delay",
     {},
     {2, 3},
     29'999'000,
     std::nullopt,
     3,
     "time stamp 0.029999 s before the latest one, sent without delay (2 in all)"},
    {"a step back of 1 us",
     {},
     {1, 2},
     1'000,
     std::nullopt,
     2,
     "time stamp 0.000001 s before the latest one, sent without delay (1 in all)"},
    {"a last line cut in its time stamp is ignored",
     {},
     {},
     0,
     CandumpLineFault{3, CandumpError::BadTimestamp},
     3,
     "last line cut short (time stamp is not \"(seconds.fraction)\" in digits), ignored"},
    {"a last line cut in its identifier is ignored",
     {},
     {},
     0,
     CandumpLineFault{2, CandumpError::MissingFrame},
     2,
     "last line cut short (no frame \"identifier#data\" after the interface name), ignored"},
    {"a last line cut inside a data byte is ignored",
     {},
     {},
     0,
     CandumpLineFault{2, CandumpError::BadData},
     2,
     "last line cut short (data is not pairs of hex digits), ignored"},
};

TEST(ReplayLog, RealCaptureOdditiesAreReplayedWithOneNote) {
    for (const NoteCase& c : kNotes) {
        SCOPED_TRACE(c.name);
        CandumpLog log;
        log.remoteFrames = c.remoteFrames;
        log.stepsBack = c.stepsBack;
        log.firstStepBackNs = c.firstStepBackNs;
        log.cutLastLine = c.cutLastLine;
        const std::vector<ReplayNote> notes = ReplayNotesOf(log, "car.log");
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].file, "car.log");
        EXPECT_EQ(notes[0].line, c.noteLine);
        EXPECT_EQ(notes[0].reason, c.note);
    }
}

TEST(ReplayLog, EachKindOfOddityIsNotedOnceInLogOrder) {
    const ConfigLoad load = ParseCandumpLog("(1.000000) can0 10A#01\n"
                                            "(1.002000) can0 7DF#R\n"
                                            "(1.001000) can0 200#02\n"
                                            "(1.003000) can0 7DF#R\n"
                                            "(1.000500) can0 300#03\n"
                                            "(1.00",
                                            "car.log", SimConfig{});
    ASSERT_TRUE(load.config) << FormatConfigError(load.error);
    const std::vector<ReplayNote>& notes = load.config->replayNotes;
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(FormatReplayNote(notes[0]),
              "car.log(2): remote frame skipped, the online data records have no remote bit (2 in "
              "all)");
    EXPECT_EQ(FormatReplayNote(notes[1]), "car.log(3): time stamp 0.001000 s before the latest "
                                          "one, sent without delay (2 in all)");
    EXPECT_EQ(notes[2].line, 6u);
    ASSERT_EQ(load.config->replayFrames.size(), 3u);
    EXPECT_EQ(load.config->replayFrames[1].offsetNs, 2'000'000u);
    EXPECT_EQ(load.config->replayFrames[2].offsetNs, 3'000'000u);
    EXPECT_EQ(load.config->replayFrames[2].frame.id, 0x300u);
    EXPECT_EQ(load.config->replayFrames[2].frame.data[0], 0x03u);
    EXPECT_EQ(load.config->replaySpanNs, 3'000'000u);
    EXPECT_EQ(load.config->replayRemoteFramesSkipped, 2u);
}

TEST(ReplayLog, PlainLogHasNoNotes) {
    const ConfigLoad load =
        ParseCandumpLog("(1.0) can0 10A#01\n(1.5) can0 10A#02\n", "car.log", SimConfig{});
    ASSERT_TRUE(load.config);
    EXPECT_TRUE(load.config->replayNotes.empty());
    EXPECT_EQ(load.config->replayRemoteFramesSkipped, 0u);
}

struct BadLogCase {
    const char* name;
    const char* text;
    size_t line;
    const char* reason;
};

static const BadLogCase kBadLogs[] = {
    {"another tool's header", "date,time,id,data\n(1.0) can0 10A#01\n", 1,
     "line does not start with a time stamp \"(seconds.fraction)\""},
    {"another tool's header as the only line, without a newline", "Timestamp ID DLC Data", 1,
     "line does not start with a time stamp \"(seconds.fraction)\""},
    {"spaces inside the data", "(1.0) can0 10A#01\n(1.1) can0 123#DE AD BE EF\n", 2,
     "unexpected text after the frame"},
    {"spaces inside the data of the last line, without a newline",
     "(1.0) can0 10A#01\n(1.1) can0 123#DE AD", 2, "unexpected text after the frame"},
    {"a line cut short that is not the last",
     "(1.0) can0 10A#01\n(1.1) can0 12\n(1.2) can0 10A#02\n", 2,
     "no frame \"identifier#data\" after the interface name"},
    {"a bad last line that no cut can give", "(1.0) can0 10A#01\n(1.1) can0 12G", 2,
     "no frame \"identifier#data\" after the interface name"},
    {"a remote frame with a length above 8", "(1.0) can0 10A#R9\n", 1,
     "remote frame length is not one digit 0 to 8 after 'R'"},
    {"CAN FD", "(1.0) can0 10A##1AA\n", 1, "CAN FD frames are not replayed"},
    {"only remote frames", "(1.0) can0 10A#R\n(1.1) can0 10A#R\n", 0, "the log holds no frame"},
    {"only a cut line", "(1.0) can0 10", 0, "the log holds no frame"},
    {"nothing", "\n\n", 0, "the log holds no frame"},
};

TEST(ReplayLog, WhatIsNoCandumpLogStaysAnErrorWithLineAndReason) {
    for (const BadLogCase& c : kBadLogs) {
        SCOPED_TRACE(c.name);
        const ConfigLoad load = ParseCandumpLog(c.text, "car.log", SimConfig{});
        ASSERT_FALSE(load.config);
        EXPECT_EQ(load.error.file, "car.log");
        EXPECT_EQ(load.error.line, c.line);
        EXPECT_EQ(load.error.reason, c.reason);
    }
}

TEST(ReplayLog, TimeRunningBackwardsIsNoDelayAndNoted) {
    const ConfigLoad load =
        ParseCandumpLog("(2.0) can0 10A#01\n(1.0) can0 10A#01\n", "x.log", SimConfig{});
    ASSERT_TRUE(load.config) << FormatConfigError(load.error);
    ASSERT_EQ(load.config->replayFrames.size(), 2u);
    EXPECT_EQ(load.config->replayFrames[1].offsetNs, 0u);
    ASSERT_EQ(load.config->replayNotes.size(), 1u);
    EXPECT_EQ(load.config->replayNotes[0].line, 2u);
    EXPECT_FALSE(ParseCandumpLog("\n\n", "x.log", SimConfig{}).config);
}

} // namespace
} // namespace zarnsim
