// The configured COM port's name to the path that opens it.
#include "simulator/slcan/ComPortName.h"

#include <gtest/gtest.h>

namespace zarnsim::slcan {
namespace {

TEST(ComPortName, PathsThatOpenEveryPort) {
    struct Case {
        const char* name;
        const char* path; // nullptr: not a COM port's name
    };
    const Case cases[] = {
        {"COM1", "\\\\.\\COM1"},
        {"COM5", "\\\\.\\COM5"},
        {"com12", "\\\\.\\COM12"},
        {"Com10", "\\\\.\\COM10"},
        {"COM9999", "\\\\.\\COM9999"},
        {"\\\\.\\COM10", "\\\\.\\COM10"},
        {"\\\\.\\com3", "\\\\.\\COM3"},
        {"COM0", nullptr},
        {"COM05", nullptr},
        {"COM", nullptr},
        {"COM10000", nullptr},
        {"COM5 ", nullptr},
        {" COM5", nullptr},
        {"COM-5", nullptr},
        {"COMX", nullptr},
        {"LPT1", nullptr},
        {"/dev/ttyACM0", nullptr},
        {"\\\\.\\", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> path = ComPortPath(c.name);
        if (c.path == nullptr) {
            EXPECT_FALSE(path.has_value()) << *path;
        } else {
            ASSERT_TRUE(path.has_value());
            EXPECT_EQ(*path, c.path);
        }
    }
}

} // namespace
} // namespace zarnsim::slcan
