/*
 * Tests ParseCandumpLine, which turns one candump text line into a parsed line holding a
 * nanosecond time, the interface name and a frame with a remote flag. When it fails, the result
 * carries a CandumpError kind and a cutShort flag instead. CandumpErrorText gives each kind its
 * message, and FormatCandumpLine writes a parsed line back in candump's layout. Table-driven tests
 * cover good, bad, remote and cut-short lines, then the round trip.
 */
#include "simulator/core/CandumpParser.h"

#include <gtest/gtest.h>

#include <vector>

namespace zarnsim {
namespace {

// The identifier format follows the digit count: 3 hex digits give Standard and 8 give Extended,
// so "00000123" is Extended although its value fits in 11 bits.
struct GoodLineCase {
    const char* line;
    uint64_t timeNs;
    const char* interfaceName;
    uint32_t id;
    IdFormat format;
    std::vector<uint8_t> data;
};

// "(1.5)" gives 1,500,000,000 ns and "(0.000001)" gives 1,000 ns. Leading and trailing blanks,
// tabs, a trailing '\r' and lowercase hex are accepted, and an empty data part after '#' gives
// length 0.
static const GoodLineCase kGoodLines[] = {
    {"(1436509052.249713) can0 123#DEADBEEF",
     1436509052249713000ull,
     "can0",
     0x123,
     IdFormat::Standard,
     {0xDE, 0xAD, 0xBE, 0xEF}},
    {"(0.000001) vcan1 1ABCDEF0#", 1000, "vcan1", 0x1ABCDEF0, IdFormat::Extended, {}},
    {"(1.5) can0 7FF#0102", 1500000000, "can0", 0x7FF, IdFormat::Standard, {0x01, 0x02}},
    {"  (2.000000)\tcan0   10a#0011223344556677  \r",
     2000000000,
     "can0",
     0x10A,
     IdFormat::Standard,
     {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}},
    {"(1.0) can0 00000123#ff", 1000000000, "can0", 0x123, IdFormat::Extended, {0xFF}},
};

// On success the error must also be None, and the length is checked before the bytes so the loop
// never reads past it.
TEST(CandumpParser, GoodLines) {
    for (const GoodLineCase& c : kGoodLines) {
        const CandumpParse parse = ParseCandumpLine(c.line);
        ASSERT_TRUE(parse.line) << c.line << ": " << CandumpErrorText(parse.error);
        EXPECT_EQ(parse.error, CandumpError::None);
        EXPECT_EQ(parse.line->timeNs, c.timeNs) << c.line;
        EXPECT_EQ(parse.line->interfaceName, c.interfaceName);
        EXPECT_EQ(parse.line->frame.id, c.id) << c.line;
        EXPECT_EQ(parse.line->frame.format, c.format) << c.line;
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

// A space after ')' is required, so "(1.0)can0" fails at the time stamp, as do a missing fraction
// and the 11 integer digits of "(12345678901.0)". With 3 digits 0x800 is past the 0x7FF maximum,
// and with 8 digits 0x20000000 is past 0x1FFFFFFF. An odd digit count or a non-hex digit gives
// BadData, while nine whole bytes give TooManyDataBytes.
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

// Every error kind must also have a message of its own, not the "unknown error" fallback.
TEST(CandumpParser, BadLinesSayWhy) {
    for (const BadLineCase& c : kBadLines) {
        const CandumpParse parse = ParseCandumpLine(c.line);
        EXPECT_FALSE(parse.line) << c.line;
        EXPECT_EQ(parse.error, c.error) << "'" << c.line << "': " << CandumpErrorText(parse.error);
        EXPECT_STRNE(CandumpErrorText(parse.error), "unknown error");
    }
}

// length is the single digit after 'R', or 0 when none follows.
struct RemoteLineCase {
    const char* line;
    uint32_t id;
    IdFormat format;
    uint8_t length;
};

// A lowercase 'r' is accepted the same as 'R'.
static const RemoteLineCase kRemoteLines[] = {
    {"(1.0) can0 123#R", 0x123, IdFormat::Standard, 0},
    {"(1.0) can0 123#R4", 0x123, IdFormat::Standard, 4},
    {"(1.0) can0 7DF#r8", 0x7DF, IdFormat::Standard, 8},
    {"(1.0) can0 1ABCDEF0#R0", 0x1ABCDEF0, IdFormat::Extended, 0},
};

TEST(CandumpParser, RemoteFramesParseWithTheirLength) {
    for (const RemoteLineCase& c : kRemoteLines) {
        const CandumpParse parse = ParseCandumpLine(c.line);
        ASSERT_TRUE(parse.line) << c.line << ": " << CandumpErrorText(parse.error);
        EXPECT_TRUE(parse.line->remote) << c.line;
        EXPECT_EQ(parse.line->frame.id, c.id) << c.line;
        EXPECT_EQ(parse.line->frame.format, c.format) << c.line;
        EXPECT_EQ(parse.line->frame.length, c.length) << c.line;
    }
    // A data frame parses with remote false.
    EXPECT_FALSE(ParseCandumpLine("(1.0) can0 123#00").line->remote);
}

struct CutLineCase {
    const char* line;
    // True when the line is a prefix of some valid line.
    bool cutShort; // could a capture stopped mid-line have left it
};

// "123#DEADB" could stop inside a byte, but the same text followed by a space, a space inside the
// data or a 'G' shows that the line went on wrong. The 7-digit "18FEF10" can still grow to 8
// digits, whereas 9 digits, or "12" followed by '#', fit no identifier length.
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

// None of these lines parses; cutShort alone tells a truncated line from a malformed one.
TEST(CandumpParser, LinesCutShortAreToldFromBadOnes) {
    for (const CutLineCase& c : kCutLines) {
        const CandumpParse parse = ParseCandumpLine(c.line);
        ASSERT_FALSE(parse.line) << c.line;
        EXPECT_EQ(parse.cutShort, c.cutShort) << "'" << c.line << "'";
    }
}

// The printer pads seconds to 10 digits and the fraction to 6, so "(1.5)" would come back as
// "(0000000001.500000)". That is why these inputs are already written in the padded form. A remote
// frame of length 0 prints as "#R" and one of length 8 as "#R8".
TEST(CandumpParser, ParsedLinesPrintBackAsCandumpWritesThem) {
    const char* lines[] = {
        "(1436509052.249713) can0 123#DEADBEEF", "(0000000000.000001) vcan1 1ABCDEF0#",
        "(0000000001.500000) can0 7FF#0102",     "(0000000001.500000) can0 7DF#R",
        "(0000000001.500000) can0 18DAF110#R8",
    };
    for (const char* line : lines) {
        const CandumpParse parse = ParseCandumpLine(line);
        ASSERT_TRUE(parse.line) << line;
        EXPECT_EQ(FormatCandumpLine(*parse.line), line);
    }
}

} // namespace
} // namespace zarnsim
