// The send command, read from a tool by the server and written to a server by
// the joined bus's client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/socketcand/protocol/CommandReader.h"
#include "simulator/socketcand/protocol/SendCommand.h"

namespace zarnsim::socketcand {
namespace {

constexpr IdentifierFormat Std = IdentifierFormat::Standard;
constexpr IdentifierFormat Ext = IdentifierFormat::Extended;

TEST(SocketcandSendCommand, ArgumentsToFrames) {
    struct Case {
        std::string text; // the words after "send"
        bool ok;
        uint32_t id;
        IdentifierFormat format;
        std::vector<uint8_t> data;
        std::string error;
    };
    const Case cases[] = {
        {"123 2 AA 55", true, 0x123, Std, {0xAA, 0x55}, ""},
        {"7ff 3 a 0f f", true, 0x7FF, Std, {0x0A, 0x0F, 0x0F}, ""},
        {"10A 0", true, 0x10A, Std, {}, ""},
        {"18FEF100 1 0", true, 0x18FEF100, Ext, {0x00}, ""},
        {"98fef100 1 1", true, 0x18FEF100, Ext, {0x01}, ""}, // SavvyCAN's flag bit
        {"CF00400 1 2", true, 0xCF00400, Ext, {0x02}, ""},   // python-can 4.1, unpadded
        {"00000123 0", true, 0x123, Ext, {}, ""},
        {"123 8 1 2 3 4 5 6 7 8", true, 0x123, Std, {1, 2, 3, 4, 5, 6, 7, 8}, ""},
        {"", false, 0, Std, {}, "send needs an identifier and a length"},
        {"123", false, 0, Std, {}, "send needs an identifier and a length"},
        {"12G 1 0", false, 0, Std, {}, "bad identifier"},
        {"123456789 0", false, 0, Std, {}, "bad identifier"},
        {"3FFFFFFF 0", false, 0, Std, {}, "bad identifier"},
        {"123 x", false, 0, Std, {}, "bad length"},
        {"123 9 1 2 3 4 5 6 7 8 9", false, 0, Std, {}, "length above 8"},
        {"123 2 AA", false, 0, Std, {}, "byte count differs from length"},
        {"123 1 AA BB", false, 0, Std, {}, "byte count differs from length"},
        {"123 1 100", false, 0, Std, {}, "bad data byte"},
        {"123 1 -1", false, 0, Std, {}, "bad data byte"},
    };
    for (const Case& c : cases) {
        const SendParse parse = ParseSendArguments(SplitWords(c.text));
        ASSERT_EQ(parse.ok, c.ok) << c.text << ": " << parse.error;
        EXPECT_EQ(parse.error, c.error) << c.text;
        if (c.ok) {
            EXPECT_EQ(parse.frame.id, c.id) << c.text;
            EXPECT_EQ(parse.frame.format, c.format) << c.text;
            EXPECT_EQ(std::vector<uint8_t>(parse.frame.data.begin(),
                                           parse.frame.data.begin() + parse.frame.length),
                      c.data)
                << c.text;
        }
    }
}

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

} // namespace
} // namespace zarnsim::socketcand
