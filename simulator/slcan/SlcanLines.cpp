/*
 * Turns an adapter's byte stream into lines and classifies each one. LineReader::Feed keeps a
 * partial line and a drop state across calls, so the bytes may arrive split in any way. The caller
 * then passes each completed line to ParseSlcanLine. Parsing dispatches on the first character:
 * classic frames are fully decoded into a CanFrame with an optional stamp, FD frames are only
 * checked for shape, and F, V, z/Z, empty lines and BEL each get their own kind.
 */
#include "simulator/slcan/SlcanLines.h"

#include "base/HexText.h"

namespace zarnsim::slcan {

namespace {

bool IsText(unsigned char c) {
    return (c >= 0x20 && c < 0x7F) || c == '\t';
}

bool AllHex(std::string_view text) {
    for (char c : text) {
        // Empty text counts as all hex.
        if (!HexDigitValue(c)) {
            return false;
        }
    }
    return true;
}

// The data bytes a CAN FD length code stands for.
size_t FdDataBytes(uint8_t code) {
    static const uint8_t kBytes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
    // The mask keeps any code within the 16 entries.
    return kBytes[code & 0x0F];
}

// `t`, `T`, `r`, `R`: identifier, length digit, data unless remote, and
// perhaps the adapter's time stamp.
SlcanLine ParseClassicFrame(std::string_view line) {
    SlcanLine parsed;
    parsed.kind = SlcanLine::Kind::BadFrame;
    const char letter = line[0];
    const bool extended = letter == 'T' || letter == 'R';
    const bool remote = letter == 'r' || letter == 'R';
    const size_t idDigits = extended ? 8 : 3;
    // The line must hold the letter, every identifier digit and the length digit; "t1232" needs at
    // least 5 characters.
    if (line.size() < idDigits + 2) {
        return parsed;
    }
    const std::optional<uint32_t> id = HexWordValue(line.substr(1, idDigits), idDigits);
    const char lengthDigit = line[idDigits + 1];
    // An identifier above its format's limit, or a length digit outside 0 to 8, makes the line a
    // bad frame.
    if (!id || *id > (extended ? kMaxExtendedIdentifier : kMaxStdIdentifier) || lengthDigit < '0' ||
        lengthDigit > '8') {
        return parsed;
    }
    const size_t length = static_cast<size_t>(lengthDigit - '0');
    const size_t dataStart = idDigits + 2;
    // Remote frames carry a length but no data digits; for "t1232AA55", dataStart is 5 and end is
    // 5 + 4 = 9.
    const size_t end = dataStart + (remote ? 0 : 2 * length);
    if (line.size() < end) {
        return parsed;
    }
    CanFrame& frame = parsed.frame;
    frame.id = *id;
    frame.format = extended ? IdentifierFormat::Extended : IdentifierFormat::Standard;
    frame.length = static_cast<uint8_t>(length);
    frame.remote = remote;
    if (!remote) {
        for (size_t i = 0; i < length; ++i) {
            const std::optional<uint8_t> byte =
                HexByteValue(line[dataStart + 2 * i], line[dataStart + 2 * i + 1]);
            if (!byte) {
                return parsed;
            }
            frame.data[i] = *byte;
        }
    }
    // After the data: the adapter's stamp (exactly 4 or 8 hex digits), or
    // characters the frame does without.
    const std::string_view after = line.substr(end);
    // Only exactly 4 or 8 hex digits become a stamp; "EA5F0" after the data is counted as 5
    // trailing characters instead.
    const std::optional<uint32_t> stamp =
        after.size() == 4 || after.size() == 8 ? HexWordValue(after, after.size()) : std::nullopt;
    if (stamp) {
        parsed.stamp = SlcanStamp{*stamp, static_cast<uint8_t>(after.size())};
    } else {
        parsed.trailing = after.size();
    }
    // The kind is set last, so every early return above leaves BadFrame.
    parsed.kind = remote ? SlcanLine::Kind::RemoteFrame : SlcanLine::Kind::Frame;
    return parsed;
}

// `d`, `b` (standard) and `D`, `B` (extended): a CAN FD firmware's frame, with
// or without bit-rate switch; all hex, at least as long as its length code
// asks (a stamp and a digit may follow).
bool IsFdFrame(std::string_view line) {
    const char letter = line[0];
    const size_t idDigits = letter == 'D' || letter == 'B' ? 8 : 3;
    // Checking that everything after the letter is hex rejects a bad identifier or bad data; this
    // also makes value_or(0) below a formality.
    if (line.size() < idDigits + 2 || !AllHex(line.substr(1))) {
        return false;
    }
    const std::optional<uint8_t> code = HexDigitValue(line[idDigits + 1]);
    // For example, code 9 stands for 12 bytes, so "d1239..." needs at least 5 + 24 = 29
    // characters.
    const size_t end = idDigits + 2 + 2 * FdDataBytes(code.value_or(0));
    return line.size() >= end;
}

} // namespace

void LineReader::Feed(std::string_view bytes, std::vector<std::string>& lines) {
    for (const char c : bytes) {
        if (c == '\r') {
            // A line dropped for its length or for a byte that is not text is not handed out; the
            // CR ends the drop and resets the state for the next line.
            if (m_drop == Drop::None) {
                lines.push_back(m_line);
            }
            m_line.clear();
            m_pending = 0;
            m_drop = Drop::None;
            continue;
        }
        if (c == '\a') {
            // An answer of its own, also amid a line, which goes on.
            lines.emplace_back("\a");
            continue;
        }
        if (c == '\n') {
            continue;
        }
        // Bytes are counted even while a line is being dropped, so PendingBytes also covers a
        // dropped line.
        ++m_pending;
        if (m_drop != Drop::None) {
            continue;
        }
        if (!IsText(static_cast<unsigned char>(c))) {
            m_drop = Drop::NotText;
            ++m_notText;
            m_line.clear();
            continue;
        }
        // The check comes before the append: a line of exactly kMaxLineLength (255) characters is
        // kept, and the 256th byte starts the drop.
        if (m_line.size() >= kMaxLineLength) {
            m_drop = Drop::TooLong;
            ++m_tooLong;
            m_line.clear();
            continue;
        }
        m_line.push_back(c);
    }
}

SlcanLine ParseSlcanLine(std::string_view line) {
    SlcanLine parsed;
    if (line.empty()) {
        parsed.kind = SlcanLine::Kind::Done;
        return parsed;
    }
    if (line == "\a") {
        parsed.kind = SlcanLine::Kind::Refused;
        return parsed;
    }
    if (line == "z" || line == "Z") {
        parsed.kind = SlcanLine::Kind::Sent;
        return parsed;
    }
    // line is non-empty here, so reading line[0] is in range.
    switch (line[0]) {
    case 't':
    case 'T':
    case 'r':
    case 'R':
        return ParseClassicFrame(line);
    case 'd':
    case 'D':
    case 'b':
    case 'B':
        if (IsFdFrame(line)) {
            parsed.kind = SlcanLine::Kind::FdFrame;
        }
        return parsed;
    case 'F':
        // Only "F" followed by exactly two hex digits becomes Status; anything else stays Text.
        if (line.size() == 3) {
            if (const std::optional<uint8_t> flags = HexByteValue(line[1], line[2])) {
                parsed.kind = SlcanLine::Kind::Status;
                parsed.status = *flags;
            }
        }
        return parsed;
    case 'V':
        // Any line starting with V is taken as Version, whatever follows.
        parsed.kind = SlcanLine::Kind::Version;
        return parsed;
    default:
        return parsed;
    }
}

} // namespace zarnsim::slcan
