/*
 * Appends a frame to the caller's string as a socketcand raw-mode line, using two small writers:
 * fixed-width hex and zero-padded decimal.
 */
#include "simulator/socketcand/FrameLine.h"

namespace zarnsim::socketcand {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Writes exactly `digits` hex digits, most significant first, and drops any higher bits of value.
void AppendHex(uint32_t value, int digits, std::string& out) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out.push_back(kHexDigits[(value >> shift) & 0xF]);
    }
}

// Digits are gathered lowest first, padded with '0' up to minDigits, then written in reverse. 24
// chars hold the 20 digits of any uint64_t.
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

} // namespace

void AppendFrameLine(const CanFrame& frame, uint64_t unixEndNs, std::string& out) {
    out += "< frame ";
    if (frame.format == IdentifierFormat::Extended) {
        AppendHex(frame.id & kMaxExtendedIdentifier, 8, out);
    } else {
        AppendHex(frame.id & kMaxStdIdentifier, 3, out);
    }
    out.push_back(' ');
    // Nanoseconds are truncated to microseconds: 1417687245814579900 ns gives 1417687245 and
    // 814579.
    AppendDecimal(unixEndNs / 1000000000u, 1, out);
    out.push_back('.');
    AppendDecimal(unixEndNs / 1000u % 1000000u, 6, out);
    out.push_back(' ');
    // A length above kMaxCanDataBytes is clamped, so data is never read past its end.
    const size_t length = frame.length < kMaxCanDataBytes ? frame.length : kMaxCanDataBytes;
    for (size_t i = 0; i < length; ++i) {
        AppendHex(frame.data[i], 2, out);
    }
    out += " >";
}

} // namespace zarnsim::socketcand
