// What the library writes to an slcan adapter: frame commands, rate commands
// and the rates' texts.
#include "simulator/slcan/SlcanCommands.h"

#include <gtest/gtest.h>

#include <string>

namespace zarnsim::slcan {
namespace {

constexpr IdentifierFormat Std = IdentifierFormat::Standard;
constexpr IdentifierFormat Ext = IdentifierFormat::Extended;

TEST(SlcanCommands, FramesAsTheAdapterReadsThem) {
    struct Case {
        const char* name;
        CanFrame frame;
        const char* command;
    };
    const Case cases[] = {
        {"standard, two bytes", {0x123, Std, 2, {0xAA, 0x55}}, "t1232AA55\r"},
        {"standard, no data", {0x001, Std, 0, {}}, "t0010\r"},
        {"standard, eight bytes",
         {0x7FF, Std, 8, {1, 2, 3, 4, 5, 6, 7, 0xFF}},
         "t7FF801020304050607FF\r"},
        {"extended, no data", {0x18FEF100, Ext, 0, {}}, "T18FEF1000\r"},
        {"extended, low identifier", {0x123, Ext, 1, {0x0A}}, "T0000012310A\r"},
        {"remote, standard", {0x7FF, Std, 4, {9, 9, 9, 9}, true}, "r7FF4\r"},
        {"remote, extended", {0x1ABCDEF0, Ext, 0, {}, true}, "R1ABCDEF00\r"},
        {"identifier masked to 11 bits", {0xF123, Std, 1, {0x01}}, "t123101\r"},
        {"identifier masked to 29 bits", {0xFFFFFFFF, Ext, 0, {}}, "T1FFFFFFF0\r"},
        {"length above 8 sent as 8",
         {0x100, Std, 12, {1, 2, 3, 4, 5, 6, 7, 8}},
         "t10080102030405060708\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "before ";
        AppendFrameCommand(c.frame, out);
        EXPECT_EQ(out, std::string("before ") + c.command);
    }
}

TEST(SlcanCommands, StandardRatesAndNoOthers) {
    struct Case {
        uint32_t bitRate;
        const char* command; // nullptr: none
        const char* text;
    };
    const Case cases[] = {
        {10000, "S0\r", "10 kbit/s"},    {20000, "S1\r", "20 kbit/s"},
        {50000, "S2\r", "50 kbit/s"},    {100000, "S3\r", "100 kbit/s"},
        {125000, "S4\r", "125 kbit/s"},  {250000, "S5\r", "250 kbit/s"},
        {500000, "S6\r", "500 kbit/s"},  {800000, "S7\r", "800 kbit/s"},
        {1000000, "S8\r", "1 Mbit/s"},   {0, nullptr, "0 bit/s"},
        {33333, nullptr, "33333 bit/s"}, {83300, nullptr, "83300 bit/s"},
        {300000, nullptr, "300 kbit/s"}, {500001, nullptr, "500001 bit/s"},
        {2000000, nullptr, "2 Mbit/s"},  {4294967295u, nullptr, "4294967295 bit/s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitRate);
        const std::optional<std::string> command = RateCommand(c.bitRate);
        if (c.command == nullptr) {
            EXPECT_FALSE(command.has_value());
        } else {
            ASSERT_TRUE(command.has_value());
            EXPECT_EQ(*command, c.command);
        }
        EXPECT_EQ(RateText(c.bitRate), c.text);
    }
    EXPECT_EQ(SlcanRatesText(),
              "10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000 or 1000000");
}

TEST(SlcanCommands, NoCommandIsABareCrOrZ) {
    const char* const fixed[] = {kCloseCommand, kOpenCommand, kListenCommand, kVersionCommand,
                                 kStatusCommand};
    for (const char* command : fixed) {
        const std::string text = command;
        EXPECT_EQ(text.size(), 2u) << text;
        EXPECT_EQ(text.back(), '\r') << text;
        EXPECT_NE(text.front(), 'Z') << text;
    }
}

} // namespace
} // namespace zarnsim::slcan
