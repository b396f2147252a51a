/*
 * Converts between characters and hex values. Single digits are the base that the byte and word
 * parsers build on, and HexDigitChar is the base of the formatters.
 */
#include "base/HexText.h"

// Relies on '0'..'9', 'A'..'F' and 'a'..'f' each being contiguous, as they are in ASCII.
std::optional<uint8_t> HexDigitValue(char character) {
    if (character >= '0' && character <= '9') {
        return static_cast<uint8_t>(character - '0');
    }
    if (character >= 'A' && character <= 'F') {
        return static_cast<uint8_t>(character - 'A' + 10);
    }
    if (character >= 'a' && character <= 'f') {
        return static_cast<uint8_t>(character - 'a' + 10);
    }
    return std::nullopt;
}

std::optional<uint8_t> HexByteValue(char high, char low) {
    const std::optional<uint8_t> highValue = HexDigitValue(high);
    const std::optional<uint8_t> lowValue = HexDigitValue(low);
    if (!highValue || !lowValue) {
        return std::nullopt;
    }
    // 'd','E' gives 13 << 4 | 14 = 0xDE.
    return static_cast<uint8_t>(*highValue << 4 | *lowValue);
}

char HexDigitChar(unsigned value) {
    static const char kDigits[] = "0123456789ABCDEF";
    // Masking keeps any value inside the 16 digits, so 0x1F gives 'F'.
    return kDigits[value & 0x0Fu];
}

void AppendHexByte(std::string& text, uint8_t byte) {
    text += HexDigitChar(byte >> 4u);
    text += HexDigitChar(byte);
}

std::optional<uint32_t> HexWordValue(std::string_view text, size_t maxDigits) {
    // No more than 8 digits are taken, so the result always fits 32 bits. Empty text is refused.
    if (text.empty() || text.size() > maxDigits || text.size() > 8) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (char c : text) {
        const std::optional<uint8_t> digit = HexDigitValue(c);
        if (!digit) {
            return std::nullopt;
        }
        // "7fF" builds 0x7, then 0x7F, then 0x7FF.
        value = value << 4 | *digit;
    }
    return value;
}

void AppendHexDigits(std::string& text, uint32_t value, int digits) {
    // Writes the highest digit first. For digits 3 and value 0x1ABCDEF0, the shifts 8, 4 and 0
    // give "EF0". A digits value of zero or less appends nothing.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        text += HexDigitChar(value >> static_cast<unsigned>(shift));
    }
}
