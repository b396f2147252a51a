#include "simulator/socketcand/protocol/FrameLine.h"

#include <optional>

#include "base/HexText.h"
#include "simulator/socketcand/protocol/SendCommand.h"

namespace zarnsim::socketcand {

namespace {

void AppendDecimal(uint64_t value, int minDigits, std::string& out) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count < minDigits) {
        digits[count++] = '0';
    }
    while (count > 0) {
        out.push_back(digits[--count]);
    }
}

// "12.5" -> 12.500000000 s in ns; up to 9 digits of fraction (servers write 6).
std::optional<uint64_t> ParseSeconds(std::string_view text) {
    const size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction =
        dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    // 11 digits of seconds: Unix time for thousands of years, no overflow in ns.
    if (whole.empty() || whole.size() > 11 || fraction.size() > 9 ||
        (dot != std::string_view::npos && fraction.empty())) {
        return std::nullopt;
    }
    uint64_t seconds = 0;
    for (char c : whole) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        seconds = seconds * 10 + static_cast<uint64_t>(c - '0');
    }
    uint64_t ns = 0;
    uint64_t scale = 100000000;
    for (char c : fraction) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        ns += static_cast<uint64_t>(c - '0') * scale;
        scale /= 10;
    }
    return seconds * 1000000000ull + ns;
}

} // namespace

void AppendFrameLine(const CanFrame& frame, uint64_t unixEndNs, std::string& out) {
    out += "< frame ";
    if (frame.format == IdentifierFormat::Extended) {
        AppendHexDigits(out, frame.id & kMaxExtendedIdentifier, 8);
    } else {
        AppendHexDigits(out, frame.id & kMaxStdIdentifier, 3);
    }
    out.push_back(' ');
    AppendDecimal(unixEndNs / 1000000000u, 1, out);
    out.push_back('.');
    AppendDecimal(unixEndNs / 1000u % 1000000u, 6, out);
    out.push_back(' ');
    const size_t length = frame.length < kMaxCanDataBytes ? frame.length : kMaxCanDataBytes;
    for (size_t i = 0; i < length; ++i) {
        AppendHexByte(out, frame.data[i]);
    }
    out += " >";
}

FrameLineParse ParseFrameLine(const std::vector<std::string_view>& words) {
    FrameLineParse parse;
    if (words.size() < 3 || words[0] != "frame") {
        return parse;
    }
    const std::optional<CanFrame> identified = IdentifierFrame(words[1]);
    const std::optional<uint64_t> time = ParseSeconds(words[2]);
    if (!identified || !time) {
        return parse;
    }
    parse.frame = *identified;
    parse.timeNs = *time;
    size_t bytes = 0;
    for (size_t w = 3; w < words.size(); ++w) {
        const std::string_view digits = words[w];
        if (digits.size() % 2 != 0) {
            return parse;
        }
        for (size_t i = 0; i < digits.size(); i += 2) {
            const std::optional<uint8_t> byte = HexByteValue(digits[i], digits[i + 1]);
            if (!byte) {
                return parse;
            }
            if (bytes < kMaxCanDataBytes) {
                parse.frame.data[bytes] = *byte;
            }
            ++bytes;
        }
    }
    if (bytes > kMaxCanDataBytes) {
        parse.result = FrameLineParse::Result::TooManyBytes;
        return parse;
    }
    parse.frame.length = static_cast<uint8_t>(bytes);
    parse.result = FrameLineParse::Result::Ok;
    return parse;
}

} // namespace zarnsim::socketcand
