#include "simulator/slcan/SlcanCommands.h"

#include "base/HexText.h"

namespace zarnsim::slcan {

std::string RateCommand(char digit) {
    return std::string{'S', digit, '\r'};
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
