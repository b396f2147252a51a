// The frame line, written by the server and read by the joined bus's client:
// each way, and the one read back from the other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/socketcand/protocol/CommandReader.h"
#include "simulator/socketcand/protocol/FrameLine.h"

namespace zarnsim::socketcand {
namespace {

constexpr IdentifierFormat Std = IdentifierFormat::Standard;
constexpr IdentifierFormat Ext = IdentifierFormat::Extended;
constexpr uint64_t kSecond = 1'000'000'000;

CanFrame Frame(uint32_t id, IdentifierFormat format, std::vector<uint8_t> data) {
    CanFrame frame;
    frame.id = id;
    frame.format = format;
    frame.length = static_cast<uint8_t>(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        frame.data[i] = data[i];
    }
    return frame;
}

TEST(SocketcandFrameLine, IdentifierTimeAndData) {
    struct Case {
        CanFrame frame;
        uint64_t unixEndNs;
        std::string line;
    };
    const Case cases[] = {
        {Frame(0x123, IdentifierFormat::Standard, {0xAA, 0x55}), 1'417'687'245'814'579'900,
         "< frame 123 1417687245.814579 AA55 >"},
        {Frame(0x123, IdentifierFormat::Standard, {0xAA, 0x55}), 12'345'678'900,
         "< frame 123 12.345678 AA55 >"},
        {Frame(0x00A, IdentifierFormat::Standard, {0x01}), 999, "< frame 00A 0.000000 01 >"},
        {Frame(0x18FEF100, IdentifierFormat::Extended, {}), 0, "< frame 18FEF100 0.000000  >"},
        {Frame(0x0CF00400, IdentifierFormat::Extended, {0, 0xFF, 0x10, 1, 2, 3, 4, 0xEF}),
         430'000'000'000'001'000, "< frame 0CF00400 430000000.000001 00FF1001020304EF >"},
    };
    for (const Case& c : cases) {
        std::string line;
        AppendFrameLine(c.frame, c.unixEndNs, line);
        EXPECT_EQ(line, c.line);
    }
}

FrameLineParse ParseLine(const std::string& inner) {
    return ParseFrameLine(SplitWords(inner));
}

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

} // namespace
} // namespace zarnsim::socketcand
