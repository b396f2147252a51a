// The candump format both ways: lines parsed and printed, round trips between
// the two, and whole logs read with what real captures hold.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "candump/CandumpLine.h"
#include "candump/CandumpLog.h"

// A frame in a failed comparison, as its candump line without time and
// interface ("10A#01AB", "7DF#R2").
void PrintTo(const CanFrame& frame, std::ostream* out) {
    // gtest calls this to print a CanFrame. With time 0 and an empty interface the line has two
    // spaces in a row, and rfind takes what follows the last one: the identifier and data.
    const std::string line = FormatCandumpLine({0, "", frame});
    *out << line.substr(line.rfind(' ') + 1);
}

namespace {

constexpr IdentifierFormat kStd = IdentifierFormat::Standard;
constexpr IdentifierFormat kExt = IdentifierFormat::Extended;

// data must hold no more bytes than frame.data; the copy does not check.
CanFrame Frame(IdentifierFormat format, uint32_t id, std::vector<uint8_t> data) {
    CanFrame frame;
    frame.format = format;
    frame.id = id;
    frame.length = static_cast<uint8_t>(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        frame.data[i] = data[i];
    }
    return frame;
}

CanFrame Remote(IdentifierFormat format, uint32_t id, uint8_t length) {
    // length is set after Frame, which sets it to 0 for the empty data.
    CanFrame frame = Frame(format, id, {});
    frame.length = length;
    frame.remote = true;
    return frame;
}

struct GoodLineCase {
    const char* line;
    uint64_t timeNs;
    const char* interfaceName;
    uint32_t id;
    IdentifierFormat format;
    std::vector<uint8_t> data;
};

// The fourth line has leading spaces, a tab, extra spaces, a trailing '\r' and lower-case hex; the
// last is extended only because its identifier has eight digits.
static const GoodLineCase kGoodLines[] = {
    {"(1436509052.249713) can0 123#DEADBEEF",
     1436509052249713000ull,
     "can0",
     0x123,
     IdentifierFormat::Standard,
     {0xDE, 0xAD, 0xBE, 0xEF}},
    {"(0.000001) vcan1 1ABCDEF0#", 1000, "vcan1", 0x1ABCDEF0, IdentifierFormat::Extended, {}},
    {"(1.5) can0 7FF#0102", 1500000000, "can0", 0x7FF, IdentifierFormat::Standard, {0x01, 0x02}},
    {"  (2.000000)\tcan0   10a#0011223344556677  \r",
     2000000000,
     "can0",
     0x10A,
     IdentifierFormat::Standard,
     {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}},
    {"(1.0) can0 00000123#ff", 1000000000, "can0", 0x123, IdentifierFormat::Extended, {0xFF}},
};

TEST(CandumpLineTest, GoodLines) {
    for (const GoodLineCase& c : kGoodLines) {
        const CandumpParse parse = ParseCandumpLine(c.line);
        // ASSERT ends the whole test at the first line that fails to parse, so later cases go
        // unchecked until it passes.
        ASSERT_TRUE(parse.line) << c.line << ": " << CandumpErrorText(parse.error);
        EXPECT_EQ(parse.error, CandumpError::None);
        EXPECT_EQ(parse.line->timeNs, c.timeNs) << c.line;
        EXPECT_EQ(parse.line->interfaceName, c.interfaceName);
        EXPECT_EQ(parse.line->frame.id, c.id) << c.line;
        EXPECT_EQ(parse.line->frame.format, c.format) << c.line;
        // ASSERT so the byte loop below never indexes past the parsed length.
        ASSERT_EQ(parse.line->frame.length, c.data.size()) << c.line;
        for (size_t i = 0; i < c.data.size(); ++i) {
            EXPECT_EQ(parse.line->frame.data[i], c.data[i]) << c.line << " byte " << i;
        }
    }
}

struct BadLineCase {
    const char* line;
    CandumpError error;
};

// Each line fails at a different step: "(1.0 can0" lacks ')', eleven seconds digits exceed the ten
// allowed, "12300" has no '#', and eighteen hex digits give TooManyDataBytes rather than BadData.
static const BadLineCase kBadLines[] = {
    {"", CandumpError::MissingTimestamp},
    {"1436509052.249713 can0 123#00", CandumpError::MissingTimestamp},
    {"(1436509052) can0 123#00", CandumpError::BadTimestamp},
    {"(1436509052.) can0 123#00", CandumpError::BadTimestamp},
    {"(14365x9052.2) can0 123#00", CandumpError::BadTimestamp},
    {"(1.0 can0 123#00", CandumpError::BadTimestamp},
    {"(12345678901.0) can0 123#00", CandumpError::BadTimestamp},
    {"(1.0)can0 123#00", CandumpError::BadTimestamp},
    {"(1.0)", CandumpError::MissingInterface},
    {"(1.0) can0", CandumpError::MissingFrame},
    {"(1.0) can0 12300", CandumpError::MissingFrame},
    {"(1.0) can0 12#00", CandumpError::BadIdentifier},
    {"(1.0) can0 1234#00", CandumpError::BadIdentifier},
    {"(1.0) can0 12G#00", CandumpError::BadIdentifier},
    {"(1.0) can0 800#00", CandumpError::IdentifierOutOfRange},
    {"(1.0) can0 20000000#00", CandumpError::IdentifierOutOfRange},
    {"(1.0) can0 123#ABC", CandumpError::BadData},
    {"(1.0) can0 123#GG", CandumpError::BadData},
    {"(1.0) can0 123#001122334455667788", CandumpError::TooManyDataBytes},
    {"(1.0) can0 123#R9", CandumpError::BadRemoteLength},
    {"(1.0) can0 123#R44", CandumpError::BadRemoteLength},
    {"(1.0) can0 123#RX", CandumpError::BadRemoteLength},
    {"(1.0) can0 123##1AA", CandumpError::FdFrame},
    {"(1.0) can0 123#00 extra", CandumpError::TrailingText},
};

TEST(CandumpLineTest, BadLinesSayWhy) {
    for (const BadLineCase& c : kBadLines) {
        const CandumpParse parse = ParseCandumpLine(c.line);
        EXPECT_FALSE(parse.line) << c.line;
        EXPECT_EQ(parse.error, c.error) << "'" << c.line << "': " << CandumpErrorText(parse.error);
        // Also checks that every error code reached here has its own row in kErrorTexts.
        EXPECT_STRNE(CandumpErrorText(parse.error), "unknown error");
    }
}

struct RemoteLineCase {
    const char* line;
    uint32_t id;
    IdentifierFormat format;
    uint8_t length;
};

static const RemoteLineCase kRemoteLines[] = {
    {"(1.0) can0 123#R", 0x123, IdentifierFormat::Standard, 0},
    {"(1.0) can0 123#R4", 0x123, IdentifierFormat::Standard, 4},
    {"(1.0) can0 7DF#r8", 0x7DF, IdentifierFormat::Standard, 8},
    {"(1.0) can0 1ABCDEF0#R0", 0x1ABCDEF0, IdentifierFormat::Extended, 0},
};

TEST(CandumpLineTest, RemoteFramesParseWithTheirLength) {
    for (const RemoteLineCase& c : kRemoteLines) {
        const CandumpParse parse = ParseCandumpLine(c.line);
        ASSERT_TRUE(parse.line) << c.line << ": " << CandumpErrorText(parse.error);
        EXPECT_TRUE(parse.line->frame.remote) << c.line;
        EXPECT_EQ(parse.line->frame.id, c.id) << c.line;
        EXPECT_EQ(parse.line->frame.format, c.format) << c.line;
        EXPECT_EQ(parse.line->frame.length, c.length) << c.line;
    }
    // A plain data frame must come out with remote unset.
    EXPECT_FALSE(ParseCandumpLine("(1.0) can0 123#00").line->frame.remote);
}

struct CutLineCase {
    const char* line;
    bool cutShort; // could a capture stopped mid-line have left it
};

// Lines marked true end inside a field that more text could still complete. Lines marked false
// hold a character, a space or a length that no continuation can mend, such as 'G', a ninth
// identifier digit or 'R9'.
static const CutLineCase kCutLines[] = {
    {"(", true},
    {"(1436509052", true},
    {"(1436509052.2497", true},
    {"(1436509052.249713)", true},
    {"(1436509052.249713) ", true},
    {"(1436509052.249713) can0", true},
    {"(1436509052.249713) can0 1", true},
    {"(1436509052.249713) can0 18FEF10", true},
    {"(1436509052.249713) can0 123#D", true},
    {"(1436509052.249713) can0 123#DEADB", true},
    {"(1436509052.249713) can0 18FEF100#001122334455667", true},
    {"(1436509052.249713) can0 123#DEADB ", false}, // the text went on past the frame
    {"(1436509052.249713) can0 123#DE AD", false},
    {"(1436509052.249713) can0 123#DEADBG", false},
    {"(1436509052.249713) can0 12G", false},
    {"(1436509052.249713) can0 123456789", false},
    {"(1436509052.249713) can0 12#0", false},
    {"(1436509052.249713) can0 123#R9", false},
    {"(1436509052.249713) can0 123##1", false},
    {"(1436509052.2497x", false},
    {"date time", false},
};

TEST(CandumpLineTest, LinesCutShortAreToldFromBadOnes) {
    for (const CutLineCase& c : kCutLines) {
        const CandumpParse parse = ParseCandumpLine(c.line);
        ASSERT_FALSE(parse.line) << c.line;
        EXPECT_EQ(parse.cutShort, c.cutShort) << "'" << c.line << "'";
    }
}

// Lines as candump writes them: printed from the frame, and parsed back to it.
struct RoundTripCase {
    uint64_t timeNs;
    const char* interfaceName;
    CanFrame frame;
    const char* line;
};

// Times are whole microseconds, so printing loses nothing and parsing gives back the same
// nanoseconds. 429496729500000 ns is 4294967295 × 100 us, the largest count of 100 us units a
// uint32 holds.
static const RoundTripCase kRoundTrips[] = {
    {123456700000ull, "zarn0", Frame(kStd, 0x10A, {0x01, 0xAB, 0x7F}),
     "(0000000123.456700) zarn0 10A#01AB7F"},
    {0, "zarn0", Frame(kStd, 0x001, {}), "(0000000000.000000) zarn0 001#"},
    {900000, "zarn0", Frame(kStd, 0x7FF, {0, 1, 2, 3, 4, 5, 6, 0xFF}),
     "(0000000000.000900) zarn0 7FF#00010203040506FF"},
    // The whole 29-bit identifier, eight digits, also when it is small.
    {1000000000, "zarn0", Frame(kExt, 0x18FEF100, {0xDE, 0xAD}),
     "(0000000001.000000) zarn0 18FEF100#DEAD"},
    {429496729500000ull, "zarn0", Frame(kExt, 0x1FFFFFFF, {0x11}),
     "(0000429496.729500) zarn0 1FFFFFFF#11"},
    {1000000, "zarn0", Frame(kExt, 0x123, {}), "(0000000000.001000) zarn0 00000123#"},
    {1436509052249713000ull, "can0", Frame(kStd, 0x123, {0xDE, 0xAD, 0xBE, 0xEF}),
     "(1436509052.249713) can0 123#DEADBEEF"},
    {1000, "vcan1", Frame(kExt, 0x1ABCDEF0, {}), "(0000000000.000001) vcan1 1ABCDEF0#"},
    {1500000000, "can0", Frame(kStd, 0x7FF, {0x01, 0x02}), "(0000000001.500000) can0 7FF#0102"},
    {1500000000, "can0", Remote(kStd, 0x7DF, 0), "(0000000001.500000) can0 7DF#R"},
    {1500000000, "can0", Remote(kExt, 0x18DAF110, 8), "(0000000001.500000) can0 18DAF110#R8"},
};

TEST(CandumpLineTest, FramesPrintAsCandumpWritesThemAndParseBack) {
    for (const RoundTripCase& c : kRoundTrips) {
        SCOPED_TRACE(c.line);
        // Printed from the frame, then parsed back and printed again, so both directions must
        // agree on every case.
        const CandumpLine line{c.timeNs, c.interfaceName, c.frame};
        EXPECT_EQ(FormatCandumpLine(line), c.line);
        const CandumpParse parse = ParseCandumpLine(c.line);
        ASSERT_TRUE(parse.line) << CandumpErrorText(parse.error);
        EXPECT_EQ(parse.line->timeNs, c.timeNs);
        EXPECT_EQ(parse.line->interfaceName, c.interfaceName);
        EXPECT_EQ(parse.line->frame, c.frame);
        EXPECT_EQ(FormatCandumpLine(*parse.line), c.line);
    }
}

TEST(CandumpLineTest, PrintingAppendsAndKeepsWholeMicroseconds) {
    std::string text = "> ";
    // 1999 ns truncates to 1 us, and the line is appended after the "> " already in text.
    AppendCandumpLine(text, 1999, "can0", Frame(kStd, 0x100, {0x42}));
    EXPECT_EQ(text, "> (0000000000.000001) can0 100#42");
}

TEST(CandumpLineTest, IdentifierBitsBeyondTheFormatAreNotPrinted) {
    // 0xFFFFFFFF shows the masking: only 11 bits print for standard and 29 for extended.
    EXPECT_EQ(FormatCandumpLine({0, "zarn0", Frame(kStd, 0xFFFFFFFF, {})}),
              "(0000000000.000000) zarn0 7FF#");
    EXPECT_EQ(FormatCandumpLine({0, "zarn0", Frame(kExt, 0xFFFFFFFF, {})}),
              "(0000000000.000000) zarn0 1FFFFFFF#");
}

struct LoggedFrameCase {
    uint64_t offsetNs;
    uint32_t id;
    uint8_t firstByte;
};

// Logs as real captures write them (remote frames, time stamps that step
// back, a last line cut short), and lines that make a text no candump log.
struct LogCase {
    const char* name;
    const char* text;
    // Expected frames in order; only offset, identifier and first byte are compared.
    std::vector<LoggedFrameCase> frames;
    // {count, firstLine}, with {0, 0} meaning none occurred.
    CandumpOddity remoteFrames;
    CandumpOddity stepsBack;
    // Only the first step is kept: 10.030000 − 10.000001 s gives 29.999 ms, and the second step
    // does not change it.
    uint64_t firstStepBackNs;
    // A cut last line may be followed by blank lines or come after a CRLF line and still count as
    // last.
    std::optional<CandumpLineFault> cutLastLine;
    // Every case with a bad line expects no frames, because reading clears them. "12" in a middle
    // line and "12G" at the end are both bad: the first is not last, and G can never be the start
    // of a hex identifier.
    std::optional<CandumpLineFault> badLine;
};

static const LogCase kLogs[] = {
    {"a plain log",
     "(1.0) can0 10A#01\n(1.5) can0 10A#02\n",
     {{0, 0x10A, 0x01}, {500'000'000, 0x10A, 0x02}},
     {},
     {},
     0,
     std::nullopt,
     std::nullopt},
    {"remote frames are skipped and counted",
     "(1.000000) can0 10A#01\n"
     "(1.001000) can0 7DF#R\n"
     "(1.002000) can0 200#02\n"
     "(1.003000) can0 1ABCDEF0#R4\n"
     "(1.004000) can0 300#03\n",
     {{0, 0x10A, 0x01}, {2'000'000, 0x200, 0x02}, {4'000'000, 0x300, 0x03}},
     {2, 2},
     {},
     0,
     std::nullopt,
     std::nullopt},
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
     {},
     {2, 3},
     29'999'000,
     std::nullopt,
     std::nullopt},
    {"a step back of 1 us",
     "(2.000001) can0 10A#01\n(2.000000) can0 200#02\n",
     {{0, 0x10A, 0x01}, {0, 0x200, 0x02}},
     {},
     {1, 2},
     1'000,
     std::nullopt,
     std::nullopt},
    {"a last line cut in its time stamp is ignored",
     "(5.000000) can0 10A#01\n(5.010000) can0 200#02\n(5.0200",
     {{0, 0x10A, 0x01}, {10'000'000, 0x200, 0x02}},
     {},
     {},
     0,
     CandumpLineFault{3, CandumpError::BadTimestamp},
     std::nullopt},
    {"a last line cut in its identifier is ignored",
     "(5.000000) can0 10A#01\n(5.010000) can0 18FEF1",
     {{0, 0x10A, 0x01}},
     {},
     {},
     0,
     CandumpLineFault{2, CandumpError::MissingFrame},
     std::nullopt},
    {"a last line cut inside a data byte is ignored",
     "(5.000000) can0 10A#01\n(5.010000) can0 200#030\n\n",
     {{0, 0x10A, 0x01}},
     {},
     {},
     0,
     CandumpLineFault{2, CandumpError::BadData},
     std::nullopt},
    {"a last line cut after its interface is ignored",
     "(5.000000) can0 10A#01\r\n(5.010000) can0",
     {{0, 0x10A, 0x01}},
     {},
     {},
     0,
     CandumpLineFault{2, CandumpError::MissingFrame},
     std::nullopt},
    {"every kind at once, each counted from its first line",
     "(1.000000) can0 10A#01\n"
     "(1.002000) can0 7DF#R\n"
     "(1.001000) can0 200#02\n"
     "(1.003000) can0 7DF#R\n"
     "(1.000500) can0 300#03\n"
     "(1.00",
     {{0, 0x10A, 0x01}, {2'000'000, 0x200, 0x02}, {3'000'000, 0x300, 0x03}},
     {2, 2},
     {2, 3},
     1'000'000,
     CandumpLineFault{6, CandumpError::BadTimestamp},
     std::nullopt},
    {"a line cut short that is not the last is bad",
     "(1.0) can0 10A#01\n(1.1) can0 12\n(1.2) can0 10A#02\n",
     {},
     {},
     {},
     0,
     std::nullopt,
     CandumpLineFault{2, CandumpError::MissingFrame}},
    {"a bad last line that no cut can give",
     "(1.0) can0 10A#01\n(1.1) can0 12G",
     {},
     {},
     {},
     0,
     std::nullopt,
     CandumpLineFault{2, CandumpError::MissingFrame}},
    {"only remote frames",
     "(1.0) can0 10A#R\n(1.1) can0 10A#R\n",
     {},
     {2, 1},
     {},
     0,
     std::nullopt,
     std::nullopt},
    {"only a cut line",
     "(1.0) can0 10",
     {},
     {},
     {},
     0,
     CandumpLineFault{1, CandumpError::MissingFrame},
     std::nullopt},
    {"nothing", "\n\n", {}, {}, {}, 0, std::nullopt, std::nullopt},
};

// Compares both fields, so a matching count with a different first line still fails.
void ExpectSameOddity(const CandumpOddity& actual, const CandumpOddity& expected) {
    EXPECT_EQ(actual.count, expected.count);
    EXPECT_EQ(actual.firstLine, expected.firstLine);
}

void ExpectSameFault(const std::optional<CandumpLineFault>& actual,
                     const std::optional<CandumpLineFault>& expected) {
    // Stops this helper before either side is dereferenced when only one has a value.
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (expected) {
        EXPECT_EQ(actual->line, expected->line);
        EXPECT_EQ(actual->error, expected->error) << CandumpErrorText(actual->error);
    }
}

TEST(CandumpLogTest, LogsReadIntoFramesAndOddities) {
    for (const LogCase& c : kLogs) {
        SCOPED_TRACE(c.name);
        const CandumpLog log = ReadCandumpLog(c.text);
        // ASSERT on the size so indexing log.frames below stays in range.
        ASSERT_EQ(log.frames.size(), c.frames.size());
        for (size_t i = 0; i < c.frames.size(); ++i) {
            EXPECT_EQ(log.frames[i].offsetNs, c.frames[i].offsetNs) << "frame " << i;
            EXPECT_EQ(log.frames[i].frame.id, c.frames[i].id) << "frame " << i;
            // Each expected frame carries at least one data byte, so data[0] is a real byte.
            EXPECT_EQ(log.frames[i].frame.data[0], c.frames[i].firstByte) << "frame " << i;
            // Remote frames must have been left out of frames.
            EXPECT_FALSE(log.frames[i].frame.remote) << "frame " << i;
        }
        ExpectSameOddity(log.remoteFrames, c.remoteFrames);
        ExpectSameOddity(log.stepsBack, c.stepsBack);
        EXPECT_EQ(log.firstStepBackNs, c.firstStepBackNs);
        ExpectSameFault(log.cutLastLine, c.cutLastLine);
        ExpectSameFault(log.badLine, c.badLine);
    }
}

} // namespace
