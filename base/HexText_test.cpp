/*
 * Checks the hex helpers exhaustively where that is cheap: every character code for digit values,
 * every byte for the format-and-read-back round trip, and tables of cases for bytes and words.
 */
#include "base/HexText.h"

#include <gtest/gtest.h>

namespace {

TEST(HexTextTest, DigitValuesOfEveryCharacter) {
    // All 256 codes, including those that make a negative char, must give nullopt except the 22
    // hex digits.
    for (int code = 0; code < 256; ++code) {
        const char character = static_cast<char>(code);
        int expected = -1;
        if (code >= '0' && code <= '9')
            expected = code - '0';
        else if (code >= 'a' && code <= 'f')
            expected = code - 'a' + 10;
        else if (code >= 'A' && code <= 'F')
            expected = code - 'A' + 10;
        const std::optional<uint8_t> value = HexDigitValue(character);
        if (expected < 0)
            EXPECT_FALSE(value.has_value()) << "code " << code;
        else
            EXPECT_EQ(value, std::optional<uint8_t>(static_cast<uint8_t>(expected)))
                << "code " << code;
    }
}

TEST(HexTextTest, BytesFromTwoDigits) {
    struct Case {
        char high;
        char low;
        std::optional<uint8_t> value;
    };
    // A single bad digit in either position, or a blank, refuses the whole byte.
    const Case cases[] = {
        {'d', 'E', 0xDE},         {'0', '0', 0x00},         {'F', 'f', 0xFF},
        {'7', 'a', 0x7A},         {'1', 'x', std::nullopt}, {'g', '0', std::nullopt},
        {' ', '1', std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexByteValue(c.high, c.low), c.value) << c.high << c.low;
}

TEST(HexTextTest, FormatsUpperCaseAndReadsBack) {
    EXPECT_EQ(HexDigitChar(10), 'A');
    EXPECT_EQ(HexDigitChar(0x1F), 'F'); // only the low four bits
    // Formatting each byte must give exactly two upper-case digits that HexByteValue turns back
    // into the same byte.
    for (int byte = 0; byte < 256; ++byte) {
        std::string text;
        AppendHexByte(text, static_cast<uint8_t>(byte));
        ASSERT_EQ(text.size(), 2u);
        EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos) << text;
        EXPECT_EQ(HexByteValue(text[0], text[1]), std::optional<uint8_t>(byte)) << text;
    }
}

TEST(HexTextTest, WordsOfUpToEightDigits) {
    struct Case {
        const char* text;
        size_t maxDigits;
        std::optional<uint32_t> value;
    };
    // "123456789" is refused even with maxDigits 9, because of the fixed limit of 8. "-1" and
    // "0x12" are refused because HexWordValue takes no sign or prefix.
    const Case cases[] = {
        {"7fF", 8, 0x7FF},           {"0", 3, 0},
        {"1FFFFFFF", 8, 0x1FFFFFFF}, {"FFFFFFFF", 8, 0xFFFFFFFF},
        {"123", 2, std::nullopt},    {"123456789", 9, std::nullopt},
        {"", 8, std::nullopt},       {"12g", 8, std::nullopt},
        {"-1", 8, std::nullopt},     {"0x12", 8, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexWordValue(c.text, c.maxDigits), c.value) << c.text;

    std::string text;
    AppendHexDigits(text, 0x123, 8);
    AppendHexDigits(text, 0x1ABCDEF0, 3); // only the digits asked for
    EXPECT_EQ(text, "00000123EF0");
}

} // namespace
