// Logs as real captures write them: remote frames, time stamps that step back,
// a last line cut short; and what is still no candump log.
#include <gtest/gtest.h>

#include <vector>

#include "simulator/core/ConfigLoader.h"

namespace zarnsim {
namespace {

// One frame as the replay should hold it: its delay after the log's first frame in nanoseconds,
// its identifier and only its first data byte, which is enough to tell the frames of each case
// apart.
struct ReplayedFrame {
    uint64_t offsetNs;
    uint32_t id;
    uint8_t firstByte;
};

// A log that must still load despite its oddities, with exactly one note. remoteSkipped is the
// count of dropped remote frames, and noteLine is the 1-based log line where the noted oddity
// first appears.
struct OddLogCase {
    const char* name;
    const char* text;
    std::vector<ReplayedFrame> frames;
    size_t remoteSkipped;
    size_t noteLine; // the one note's line
    const char* note;
};

static const OddLogCase kOddLogs[] = {
    {"remote frames are skipped and counted",
     "(1.000000) can0 10A#01\n"
     "(1.001000) can0 7DF#R\n"
     "(1.002000) can0 200#02\n"
     "(1.003000) can0 1ABCDEF0#R4\n"
     "(1.004000) can0 300#03\n",
     {{0, 0x10A, 0x01}, {2'000'000, 0x200, 0x02}, {4'000'000, 0x300, 0x03}},
     2,
     2,
     "remote frame skipped, the online data records have no remote bit (2 in all)"},
    {"a step back in time is no delay",
     "(10.000000) can0 10A#01\n"
     "(10.030000) can0 200#02\n"
     "(10.000001) can0 300#03\n" // 29.999 ms back: sent at once after 200
     "(10.029999) can0 301#04\n" // still before the latest (10.030000)
     "(10.040000) can0 10A#05\n",
     {{0, 0x10A, 0x01},
      {30'000'000, 0x200, 0x02},
      {30'000'000, 0x300, 0x03},
      {30'000'000, 0x301, 0x04},
      {40'000'000, 0x10A, 0x05}},
     0,
     3,
     "time stamp 0.029999 s before the latest one, sent without delay (2 in all)"},
    {"a step back of 1 us",
     "(2.000001) can0 10A#01\n(2.000000) can0 200#02\n",
     {{0, 0x10A, 0x01}, {0, 0x200, 0x02}},
     0,
     2,
     "time stamp 0.000001 s before the latest one, sent without delay (1 in all)"},
    {"a last line cut in its time stamp is ignored",
     "(5.000000) can0 10A#01\n(5.010000) can0 200#02\n(5.0200",
     {{0, 0x10A, 0x01}, {10'000'000, 0x200, 0x02}},
     0,
     3,
     "last line cut short (time stamp is not \"(seconds.fraction)\" in digits), ignored"},
    {"a last line cut in its identifier is ignored",
     "(5.000000) can0 10A#01\n(5.010000) can0 18FEF1",
     {{0, 0x10A, 0x01}},
     0,
     2,
     "last line cut short (no frame \"identifier#data\" after the interface name), ignored"},
    {"a last line cut inside a data byte is ignored",
     "(5.000000) can0 10A#01\n(5.010000) can0 200#030\n\n",
     {{0, 0x10A, 0x01}},
     0,
     2,
     "last line cut short (data is not pairs of hex digits), ignored"},
    {"a last line cut after its interface is ignored",
     "(5.000000) can0 10A#01\r\n(5.010000) can0",
     {{0, 0x10A, 0x01}},
     0,
     2,
     "last line cut short (no frame \"identifier#data\" after the interface name), ignored"},
};

TEST(CandumpLog, RealCaptureOdditiesAreReplayedWithOneNote) {
    for (const OddLogCase& c : kOddLogs) {
        SCOPED_TRACE(c.name);
        // The third argument is the configuration the replay is added to; the file name is used
        // only to label the notes and errors.
        const ConfigLoad load = ParseCandumpLog(c.text, "car.log", SimConfig{});
        ASSERT_TRUE(load.config) << FormatConfigError(load.error);
        const SimConfig& config = *load.config;
        ASSERT_EQ(config.replayFrames.size(), c.frames.size());
        for (size_t i = 0; i < c.frames.size(); ++i) {
            EXPECT_EQ(config.replayFrames[i].offsetNs, c.frames[i].offsetNs) << "frame " << i;
            EXPECT_EQ(config.replayFrames[i].frame.id, c.frames[i].id) << "frame " << i;
            EXPECT_EQ(config.replayFrames[i].frame.data[0], c.frames[i].firstByte) << "frame " << i;
        }
        // The span ends at the last kept frame, so a skipped remote frame never lengthens it:
        // 4,000,000 ns in the first case.
        EXPECT_EQ(config.replaySpanNs, c.frames.back().offsetNs);
        EXPECT_EQ(config.replayRemoteFramesSkipped, c.remoteSkipped);
        ASSERT_EQ(config.replayNotes.size(), 1u);
        EXPECT_EQ(config.replayNotes[0].file, "car.log");
        EXPECT_EQ(config.replayNotes[0].line, c.noteLine);
        EXPECT_EQ(config.replayNotes[0].reason, c.note);
    }
}

TEST(CandumpLog, EachKindOfOddityIsNotedOnceInLogOrder) {
    const ConfigLoad load = ParseCandumpLog("(1.000000) can0 10A#01\n"
                                            "(1.002000) can0 7DF#R\n"
                                            "(1.001000) can0 200#02\n"
                                            "(1.003000) can0 7DF#R\n"
                                            "(1.000500) can0 300#03\n"
                                            "(1.00",
                                            "car.log", SimConfig{});
    ASSERT_TRUE(load.config) << FormatConfigError(load.error);
    const std::vector<ConfigError>& notes = load.config->replayNotes;
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(FormatConfigError(notes[0]),
              "car.log(2): remote frame skipped, the online data records have no remote bit (2 in "
              "all)");
    EXPECT_EQ(FormatConfigError(notes[1]), "car.log(3): time stamp 0.001000 s before the latest "
                                           "one, sent without delay (2 in all)");
    EXPECT_EQ(notes[2].line, 6u);
    ASSERT_EQ(load.config->replayFrames.size(), 3u);
    EXPECT_EQ(load.config->replayFrames[1].offsetNs, 2'000'000u);
    EXPECT_EQ(load.config->replayFrames[2].offsetNs, 3'000'000u);
}

// Fractions shorter than six digits, such as "(1.0)", are accepted and raise no note.
TEST(CandumpLog, PlainLogHasNoNotes) {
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

// A rejected log yields no configuration, and the error carries the log's own name, the line and
// the parser's reason.
TEST(CandumpLog, WhatIsNoCandumpLogStaysAnErrorWithLineAndReason) {
    for (const BadLogCase& c : kBadLogs) {
        SCOPED_TRACE(c.name);
        const ConfigLoad load = ParseCandumpLog(c.text, "car.log", SimConfig{});
        ASSERT_FALSE(load.config);
        EXPECT_EQ(load.error.file, "car.log");
        EXPECT_EQ(load.error.line, c.line);
        EXPECT_EQ(load.error.reason, c.reason);
    }
}

} // namespace
} // namespace zarnsim
