#include "monitor/ObservedFramesParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "1,2,...,n" in hexadecimal, n entries.
std::string Entries(uint32_t count) {
    std::string text;
    for (uint32_t i = 1; i <= count; ++i) {
        char entry[12];
        std::snprintf(entry, sizeof entry, "%X", i);
        text += (i == 1 ? "" : ",");
        text += entry;
    }
    return text;
}

std::vector<uint32_t> OneTo(uint32_t count) {
    std::vector<uint32_t> values;
    for (uint32_t i = 1; i <= count; ++i) {
        values.push_back(i);
    }
    return values;
}

struct ParseCase {
    std::string text;
    std::vector<uint32_t> values;
    ObservedParseOutcome outcome;
};

std::vector<ParseCase> ParseCases() {
    using O = ObservedParseOutcome;
    return {
        {"", {}, O::Accepted},
        {"10A,200,300", {0x10A, 0x200, 0x300}, O::Accepted},
        {"1ff,a0", {0x1FF, 0xA0}, O::Accepted},
        {"aBcDeF", {0xABCDEF}, O::Accepted},
        {"A", {0xA}, O::Accepted},
        {"0", {0}, O::Accepted},
        {"1234", {0x1234}, O::Accepted},
        {"123456789", {0x23456789}, O::Accepted},
        {"FFFFFFFF", {0xFFFFFFFF}, O::Accepted},
        {"1FFFFFFFF", {0xFFFFFFFF}, O::Accepted},
        {"000000000000010A", {0x10A}, O::Accepted},
        {"10A,200,", {0x10A, 0x200}, O::WrongFormat},
        {",10A", {}, O::WrongFormat},
        {",", {}, O::WrongFormat},
        {"10A,,200", {0x10A}, O::WrongFormat},
        {"10A, 200", {0x10A}, O::WrongFormat},
        {" 10A", {}, O::WrongFormat},
        {"10A ", {}, O::WrongFormat},
        {"0x10A", {}, O::WrongFormat},
        {"-1", {}, O::WrongFormat},
        {"10G", {}, O::WrongFormat},
        {"10A;200", {}, O::WrongFormat},
        {"10A\t", {}, O::WrongFormat},
        {"1,\xC4", {1}, O::WrongFormat},
        {std::string("1\0", 2), {}, O::WrongFormat},
        {Entries(20), OneTo(20), O::Accepted},
        {Entries(21), OneTo(20), O::TooManyFrames},
        {Entries(25), OneTo(20), O::TooManyFrames},
        {Entries(20) + ",", OneTo(20), O::WrongFormat},
        {Entries(20) + ",x", OneTo(20), O::WrongFormat}, // format checked before the limit
        {Entries(20) + ",1x", OneTo(20), O::WrongFormat},
    };
}

TEST(ObservedFramesParserTest, TableOfTexts) {
    for (const ParseCase& c : ParseCases()) {
        const ObservedParseResult result = ParseObservedText(c.text);
        EXPECT_EQ(result.values, c.values) << '"' << c.text << '"';
        EXPECT_EQ(result.outcome, c.outcome) << '"' << c.text << '"';
    }
}

TEST(ObservedFramesParserTest, Messages) {
    EXPECT_EQ(ObservedParseMessage(ObservedParseOutcome::Accepted), nullptr);
    EXPECT_STREQ(ObservedParseMessage(ObservedParseOutcome::WrongFormat), "Wrong format");
    EXPECT_STREQ(ObservedParseMessage(ObservedParseOutcome::TooManyFrames),
                 "Too many frames. Maximum 20");
}

} // namespace
