// The small texts of settings and protocols, read whole or refused.
#include <gtest/gtest.h>

#include <string>

#include "base/TextParse.h"

namespace {

// Each case runs ParseHex or ParseInteger and checks both the result and, for refusals, that value
// keeps its starting -1.
TEST(TextParse, NumbersWholeOrRefused) {
    struct Case {
        const char* text;
        bool hex; // ParseHex, else ParseInteger
        bool ok;
        long long value;
    };
    // "1234567890123" has 13 digits, one over the limit. "-" is refused because nothing is left
    // after the sign.
    const Case cases[] = {
        {"42", false, true, 42},        {"-42", false, true, -42},
        {"0x1F", false, true, 31},      {"0X1f", false, true, 31},
        {"4 2", false, false, 0},       {"", false, false, 0},
        {"-", false, false, 0},         {"1234567890123", false, false, 0},
        {"7E8", true, true, 0x7E8},     {"0x7E8", true, true, 0x7E8},
        {"7G8", true, false, 0},        {"12", false, true, 12},
    };
    for (const Case& c : cases) {
        // -1 is never an expected result of these cases, so a refusal that writes value would
        // show.
        long long value = -1;
        const bool ok = c.hex ? ParseHex(c.text, value) : ParseInteger(c.text, value);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -1) << c.text << ": unchanged when refused";
    }
}

TEST(TextParse, TrimmedTextsAddressesAndNames) {
    EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
    EXPECT_EQ(Trim(" \t "), "");
    struct Case {
        const char* text;
        bool ipv4;
        bool host;
        bool bus;
    };
    const Case cases[] = {
        {"127.0.0.1", true, true, true},  {"256.0.0.1", false, true, true},
        {"1.2.3", false, true, true},     {"1.2.3.4.5", false, true, true},
        {"pi.local", false, true, true},  {"pi..local", false, false, true},
        {".pi", false, false, true},      {"can0", false, true, true},
        {"can 0", false, false, false},   {"vcan_gw", false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDottedIpv4(c.text), c.ipv4) << c.text;
        EXPECT_EQ(IsHostName(c.text), c.host) << c.text;
        EXPECT_EQ(IsBusName(c.text), c.bus) << c.text;
    }
    // 254 characters, one over the length limit of IsHostName.
    EXPECT_FALSE(IsHostName(std::string(254, 'a')));
}

} // namespace
