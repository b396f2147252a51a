/*
 * Parses the words of a socketcand send command into a CanFrame and refuses with a reason at the
 * first bad word. One hex reader, bounded by a digit count, reads the identifier, the length and
 * every data byte, and the checks run in a fixed order: word count, identifier, length, byte
 * count, bytes.
 */
#include "simulator/socketcand/SendCommand.h"

#include <cstdint>
#include <optional>

namespace zarnsim::socketcand {

namespace {

// 1 to maxDigits hex digits -> value.
std::optional<uint32_t> ParseHexWord(std::string_view text, size_t maxDigits) {
    // Empty or over-long text is refused, so at most 8 digits reach the loop and the value cannot
    // overflow uint32_t.
    if (text.empty() || text.size() > maxDigits) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (char c : text) {
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // Each digit shifts in four bits: "5" gives 5, "aa" gives 0xAA.
        value = value << 4 | digit;
    }
    return value;
}

// ok stays false and the frame stays default-constructed.
SendParse Refuse(const char* reason) {
    SendParse parse;
    parse.error = reason;
    return parse;
}

} // namespace

SendParse ParseSendArguments(const std::vector<std::string_view>& arguments) {
    if (arguments.size() < 2) {
        return Refuse("send needs an identifier and a length");
    }
    const std::optional<uint32_t> id = ParseHexWord(arguments[0], 8);
    if (!id) {
        return Refuse("bad identifier");
    }
    SendParse parse;
    CanFrame& frame = parse.frame;
    // Eight digits mean extended even for a small value: "00000123" gives extended 0x123.
    if (arguments[0].size() == 8 || *id > kMaxStdIdentifier) {
        frame.format = IdentifierFormat::Extended;
        // Bit 31 is masked off, and anything that still lies above kMaxExtendedIdentifier is
        // refused.
        frame.id = *id & 0x7FFFFFFFu;
        if (frame.id > kMaxExtendedIdentifier) {
            return Refuse("bad identifier");
        }
    } else {
        frame.id = *id;
    }
    const std::optional<uint32_t> length = ParseHexWord(arguments[1], 2);
    if (!length) {
        return Refuse("bad length");
    }
    // The length is checked before the word count, so a length of 9 gets its own reason.
    if (*length > kMaxCanDataBytes) {
        return Refuse("length above 8");
    }
    // The data words must match the length exactly. Extra or missing bytes are refused before any
    // is read, which also keeps the loop's index inside arguments.
    if (arguments.size() - 2 != *length) {
        return Refuse("byte count differs from length");
    }
    frame.length = static_cast<uint8_t>(*length);
    for (size_t i = 0; i < frame.length; ++i) {
        const std::optional<uint32_t> byte = ParseHexWord(arguments[2 + i], 2);
        if (!byte) {
            return Refuse("bad data byte");
        }
        frame.data[i] = static_cast<uint8_t>(*byte);
    }
    parse.ok = true;
    return parse;
}

} // namespace zarnsim::socketcand
