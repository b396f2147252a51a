#include "simulator/socketcand/protocol/SendCommand.h"

#include <cstdint>

#include "base/HexText.h"

namespace zarnsim::socketcand {

namespace {

SendParse Refuse(const char* reason) {
    SendParse parse;
    parse.error = reason;
    return parse;
}

} // namespace

std::optional<CanFrame> IdentifierFrame(std::string_view text) {
    const std::optional<uint32_t> id = HexWordValue(text, 8);
    if (!id) {
        return std::nullopt;
    }
    CanFrame frame;
    if (text.size() == 8 || *id > kMaxStdIdentifier) {
        frame.format = IdentifierFormat::Extended;
        frame.id = *id & 0x7FFFFFFFu;
        if (frame.id > kMaxExtendedIdentifier) {
            return std::nullopt;
        }
    } else {
        frame.id = *id;
    }
    return frame;
}

SendParse ParseSendArguments(const std::vector<std::string_view>& arguments) {
    if (arguments.size() < 2) {
        return Refuse("send needs an identifier and a length");
    }
    const std::optional<CanFrame> identified = IdentifierFrame(arguments[0]);
    if (!identified) {
        return Refuse("bad identifier");
    }
    SendParse parse;
    parse.frame = *identified;
    const std::optional<uint32_t> length = HexWordValue(arguments[1], 2);
    if (!length) {
        return Refuse("bad length");
    }
    if (*length > kMaxCanDataBytes) {
        return Refuse("length above 8");
    }
    if (arguments.size() - 2 != *length) {
        return Refuse("byte count differs from length");
    }
    CanFrame& frame = parse.frame;
    frame.length = static_cast<uint8_t>(*length);
    for (size_t i = 0; i < frame.length; ++i) {
        const std::optional<uint32_t> byte = HexWordValue(arguments[2 + i], 2);
        if (!byte) {
            return Refuse("bad data byte");
        }
        frame.data[i] = static_cast<uint8_t>(*byte);
    }
    parse.ok = true;
    return parse;
}

void AppendSendCommand(const CanFrame& frame, std::string& out) {
    out += "< send ";
    if (frame.format == IdentifierFormat::Extended) {
        AppendHexDigits(out, frame.id & kMaxExtendedIdentifier, 8);
    } else {
        AppendHexDigits(out, frame.id & kMaxStdIdentifier, 3);
    }
    const size_t length = frame.length < kMaxCanDataBytes ? frame.length : kMaxCanDataBytes;
    out.push_back(' ');
    out.push_back(static_cast<char>('0' + length));
    for (size_t i = 0; i < length; ++i) {
        out.push_back(' ');
        AppendHexByte(out, frame.data[i]);
    }
    out += " >";
}

} // namespace zarnsim::socketcand
