// What the library writes to an slcan adapter: frame commands, rate commands
// and the commands without arguments.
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

TEST(SlcanCommands, RateCommands) {
    EXPECT_EQ(RateCommand('0'), "S0\r");
    EXPECT_EQ(RateCommand('7'), "S7\r");
    EXPECT_EQ(RateCommand('D'), "SD\r");
}

TEST(SlcanCommands, NoCommandIsABareCrOrZ) {
    const char* const fixed[] = {kCloseCommand,  kOpenCommand,    kListenCommand,
                                 kSilentCommand, kVersionCommand, kDetailsCommand,
                                 kSerialCommand, kStatusCommand,  kNodeStateCommand};
    for (const char* command : fixed) {
        const std::string text = command;
        EXPECT_GE(text.size(), 2u) << text;
        EXPECT_LE(text.size(), 3u) << text;
        EXPECT_EQ(text.find('\r'), text.size() - 1) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        EXPECT_EQ(text.back(), '\r') << text;
        EXPECT_NE(text.front(), 'Z') << text;
    }
}

} // namespace
} // namespace zarnsim::slcan
