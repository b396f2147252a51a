#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

// Each case gives a command line, whether the option should be present and the file expected. The
// mid-word quotes case shows that quotes join the pieces around them into one word.
TEST(CommandLineTest, LogOption) {
    struct Case {
        const char* commandLine;
        bool present;
        const char* file;
    };
    const Case kCases[] = {
        {"", false, ""},
        {"   ", false, ""},
        {"/log trace.log", true, "trace.log"},
        {"  /LOG   trace.log  ", true, "trace.log"},
        {"/log \"C:\\My Logs\\a.log\"", true, "C:\\My Logs\\a.log"},
        {"/log C:\\My\" \"Logs\\a.log", true, "C:\\My Logs\\a.log"},
        {"/log", true, ""},
        {"/logfile trace.log", false, ""},
        {"log trace.log", false, ""},
        {"/other x /log y.log", true, "y.log"},
    };
    for (const Case& c : kCases) {
        // Labels any failing expectation with the command line that caused it.
        SCOPED_TRACE(c.commandLine);
        LogOption option = ParseLogOption(c.commandLine);
        EXPECT_EQ(option.present, c.present);
        EXPECT_EQ(option.file, c.file);
    }
}

} // namespace
