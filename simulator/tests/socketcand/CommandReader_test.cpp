// The socketcand command reader: commands cut whole however the bytes come.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/socketcand/protocol/CommandReader.h"

namespace zarnsim::socketcand {
namespace {

using Result = CommandReader::Result;

TEST(SocketcandCommandReader, CutsCommandsHoweverTheBytesCome) {
    struct Case {
        std::vector<std::string> segments;
        std::vector<std::string> commands;
        Result result;
    };
    const std::string longCommand = "< " + std::string(1100, 'a') + " >";
    const Case cases[] = {
        {{"< hi >"}, {"hi"}, Result::Ok},
        {{"< open zarn0 >< rawmode >"}, {"open zarn0", "rawmode"}, Result::Ok},
        {{"< send 123 ", "2 AA", " 55 >"}, {"send 123 2 AA 55"}, Result::Ok},
        {{"junk < echo >\r\n"}, {"echo"}, Result::Ok},
        {{"stray > < echo >"}, {"echo"}, Result::Ok},
        {{"<>"}, {""}, Result::Ok},
        {{"< echo"}, {}, Result::Ok},
        {{"< echo >", "\x01"}, {"echo"}, Result::NotText},
        {{"< echo \xff >"}, {}, Result::NotText},
        {{longCommand}, {}, Result::TooLong},
        {{std::string(1024, ' '), ">"}, {}, Result::Ok},
        {{std::string(1025, ' ')}, {}, Result::TooLong},
    };
    for (const Case& c : cases) {
        CommandReader reader;
        std::vector<std::string> commands;
        Result result = Result::Ok;
        for (const std::string& segment : c.segments) {
            result = reader.Feed(segment, commands);
            if (result != Result::Ok) {
                break;
            }
        }
        EXPECT_EQ(result, c.result) << c.segments[0].substr(0, 40);
        EXPECT_EQ(commands, c.commands) << c.segments[0].substr(0, 40);
    }
}

} // namespace
} // namespace zarnsim::socketcand
