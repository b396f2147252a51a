#include "simulator/slcan/SlcanCommands.h"

#include "base/HexText.h"

namespace zarnsim::slcan {

std::optional<std::string> RateCommand(uint32_t bitRate) {
    for (const SlcanRate& rate : kSlcanRates) {
        if (rate.bitRate == bitRate) {
            return std::string{'S', rate.code, '\r'};
        }
    }
    return std::nullopt;
}

std::string SlcanRatesText() {
    std::string text;
    const size_t count = sizeof(kSlcanRates) / sizeof(kSlcanRates[0]);
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            text += i + 1 == count ? " or " : ", ";
        }
        text += std::to_string(kSlcanRates[i].bitRate);
    }
    return text;
}

std::string RateText(uint32_t bitRate) {
    if (bitRate != 0 && bitRate % 1000000 == 0) {
        return std::to_string(bitRate / 1000000) + " Mbit/s";
    }
    if (bitRate != 0 && bitRate % 1000 == 0) {
        return std::to_string(bitRate / 1000) + " kbit/s";
    }
    return std::to_string(bitRate) + " bit/s";
}

void AppendFrameCommand(const CanFrame& frame, std::string& out) {
    const bool extended = frame.format == IdentifierFormat::Extended;
    if (frame.remote) {
        out.push_back(extended ? 'R' : 'r');
    } else {
        out.push_back(extended ? 'T' : 't');
    }
    AppendHexDigits(out, MaskedIdentifier(frame.format, frame.id), extended ? 8 : 3);
    const size_t length = frame.length < kMaxCanDataBytes ? frame.length : kMaxCanDataBytes;
    out.push_back(static_cast<char>('0' + length));
    if (!frame.remote) {
        for (size_t i = 0; i < length; ++i) {
            AppendHexByte(out, frame.data[i]);
        }
    }
    out.push_back('\r');
}

} // namespace zarnsim::slcan
