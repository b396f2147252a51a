/*
 * Whole-text readers for settings and protocol fields. ParseInteger takes an optional sign, then
 * an optional "0x", then digits, checked through HexDigitValue against the base. ParseHex adds the
 * prefix when it is absent, and IsDottedIpv4 reuses ParseInteger for each of its four parts. The
 * remaining checks go character by character.
 */
#include "base/TextParse.h"

#include <optional>
#include <string>

#include "base/HexText.h"

std::string_view Trim(std::string_view text) {
    const char* spaces = " \t\r\n";
    const size_t first = text.find_first_not_of(spaces);
    // Text made only of blanks trims to an empty view.
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(spaces);
    return text.substr(first, last - first + 1);
}

bool ParseInteger(std::string_view text, long long& value) {
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    // The sign comes before the prefix, so "-0x1F" gives -31. A bare "0x" of size 2 is not taken
    // as a prefix, and its 'x' then fails as a digit.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // 12 digits is at most 48 bits in hex and under 10^12 in decimal, so result cannot overflow a
    // long long.
    if (text.empty() || text.size() > 12) {
        return false;
    }
    long long result = 0;
    for (char c : text) {
        const std::optional<uint8_t> digit = HexDigitValue(c);
        // Digits at or above the base are refused, so letters A to F fail in decimal.
        if (!digit || *digit >= base) {
            return false;
        }
        result = result * base + *digit;
    }
    // value is written only here, so a refused text leaves the caller's value as it was.
    value = negative ? -result : result;
    return true;
}

bool ParseHex(std::string_view text, long long& value) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return ParseInteger(text, value);
    }
    // The added prefix comes before any sign, so ParseHex("-7E") parses "0x-7E" and is refused.
    std::string prefixed = "0x";
    prefixed += text;
    return ParseInteger(prefixed, value);
}

bool IsDottedIpv4(std::string_view text) {
    int parts = 0;
    size_t pos = 0;
    while (parts < 4) {
        size_t end = pos;
        // Scans at most 4 digits, just enough to see that a part is longer than 3 and refuse it.
        while (end < text.size() && end - pos < 4 && text[end] >= '0' && text[end] <= '9') {
            ++end;
        }
        long long number = 0;
        // Leading zeros pass, so "01" is read as 1.
        if (end == pos || end - pos > 3 || !ParseInteger(text.substr(pos, end - pos), number) ||
            number > 255) {
            return false;
        }
        ++parts;
        if (parts == 4) {
            // The fourth number must end the text; "1.2.3.4.5" is refused here.
            return end == text.size();
        }
        if (end >= text.size() || text[end] != '.') {
            return false;
        }
        pos = end + 1;
    }
    return false;
}

bool IsHostName(std::string_view text) {
    if (text.empty() || text.size() > 253 || text.front() == '.' || text.back() == '.') {
        return false;
    }
    // Starting at '.' also refuses a first character of '.', and each later dot directly after
    // another dot is refused.
    char previous = '.';
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || (c == '.' && previous != '.');
        if (!ok) {
            return false;
        }
        previous = c;
    }
    return true;
}

bool IsBusName(std::string_view text) {
    // Empty text has no character to refuse, so it counts as a bus name.
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!ok) {
            return false;
        }
    }
    return true;
}
