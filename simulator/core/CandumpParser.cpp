/*
 * Parses one candump log line into a time stamp, an interface name and a classic CAN frame, and
 * reports the first problem found as a CandumpError. It can also write a line back in candump's
 * own form. ParseCandumpLine moves a LineCursor forward through the time stamp, the interface and
 * the frame token, in that order, and hands the frame token to ParseFrame. Each stage returns on
 * its first error, and result.line is set only after every stage has passed.
 */
#include "simulator/core/CandumpParser.h"

#include <cstdio>

#include "wire/FrameRecords.h"
#include "wire/HexText.h"

namespace zarnsim {

namespace {

struct ErrorTextRow {
    CandumpError error;
    const char* text;
};

// CandumpErrorText searches this table row by row, and an error that has no row here reads
// "unknown error".
static const ErrorTextRow kErrorTexts[] = {
    {CandumpError::None, "no error"},
    {CandumpError::MissingTimestamp,
     "line does not start with a time stamp \"(seconds.fraction)\""},
    {CandumpError::BadTimestamp, "time stamp is not \"(seconds.fraction)\" in digits"},
    {CandumpError::MissingInterface, "no interface name after the time stamp"},
    {CandumpError::MissingFrame, "no frame \"identifier#data\" after the interface name"},
    {CandumpError::BadIdentifier, "identifier is not 3 or 8 hex digits"},
    {CandumpError::IdentifierOutOfRange,
     "identifier out of range (3 digits: up to 7FF, 8 digits: up to 1FFFFFFF)"},
    {CandumpError::BadData, "data is not pairs of hex digits"},
    {CandumpError::TooManyDataBytes, "more than 8 data bytes"},
    {CandumpError::RemoteFrame, "remote frames are not replayed"},
    {CandumpError::FdFrame, "CAN FD frames are not replayed"},
    {CandumpError::TrailingText, "unexpected text after the frame"},
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A position in the line that only moves forward.
struct LineCursor {
    std::string_view text;
    size_t pos = 0;

    bool AtEnd() const { return pos >= text.size(); }
    // At the end Peek gives '\0', so a test for '(', '.', ')' or a space fails there instead of
    // reading past the text.
    char Peek() const { return AtEnd() ? '\0' : text[pos]; }
    void SkipSpaces() {
        while (!AtEnd() && IsSpace(text[pos])) {
            ++pos;
        }
    }
    // Gives an empty view when the cursor stands on a space or at the end, and ParseCandumpLine
    // reports that as a missing interface or a missing frame.
    std::string_view TakeUntilSpace() {
        const size_t start = pos;
        while (!AtEnd() && !IsSpace(text[pos])) {
            ++pos;
        }
        return text.substr(start, pos - start);
    }
};

// Up to maxDigits decimal digits -> value and digit count; 0 digits: none.
size_t TakeDigits(LineCursor& cursor, size_t maxDigits, uint64_t& value) {
    size_t count = 0;
    value = 0;
    while (!cursor.AtEnd() && cursor.Peek() >= '0' && cursor.Peek() <= '9') {
        // A run longer than maxDigits returns 0, just as no digits would, so an 11-digit seconds
        // part becomes BadTimestamp; the cursor has already moved, but every caller gives up at
        // that point.
        if (++count > maxDigits) {
            return 0;
        }
        value = value * 10 + static_cast<uint64_t>(cursor.Peek() - '0');
        ++cursor.pos;
    }
    return count;
}

CandumpError ParseTimestamp(LineCursor& cursor, uint64_t& timeNs) {
    if (cursor.Peek() != '(') {
        return CandumpError::MissingTimestamp;
    }
    ++cursor.pos;
    uint64_t seconds = 0;
    uint64_t fraction = 0;
    if (TakeDigits(cursor, 10, seconds) == 0 || cursor.Peek() != '.') {
        return CandumpError::BadTimestamp;
    }
    ++cursor.pos;
    const size_t fractionDigits = TakeDigits(cursor, 9, fraction);
    if (fractionDigits == 0 || cursor.Peek() != ')') {
        return CandumpError::BadTimestamp;
    }
    ++cursor.pos;
    // Scales the fraction to nanoseconds by its digit count. For "(1.5)", fraction 5 has 1 digit
    // and is multiplied by 10 eight times to give 500000000, so timeNs is 1500000000.
    for (size_t i = fractionDigits; i < 9; ++i) {
        fraction *= 10;
    }
    // With at most ten digits of seconds the result stays below 1e19, which fits in uint64_t.
    timeNs = seconds * 1000000000ull + fraction;
    return CandumpError::None;
}

CandumpError ParseFrame(std::string_view text, BusFrame& frame) {
    const size_t hash = text.find('#');
    if (hash == std::string_view::npos) {
        return CandumpError::MissingFrame;
    }
    const std::string_view id = text.substr(0, hash);
    // The digit count alone picks the format, so "00000123" is an extended frame with identifier
    // 0x123.
    if (id.size() != 3 && id.size() != 8) {
        return CandumpError::BadIdentifier;
    }
    uint32_t value = 0;
    for (char c : id) {
        const std::optional<uint8_t> digit = HexDigitValue(c);
        if (!digit) {
            return CandumpError::BadIdentifier;
        }
        value = value * 16u + *digit;
    }
    frame.format = id.size() == 3 ? IdFormat::Standard : IdFormat::Extended;
    // The value is checked against the limit of its format, so "800" fails as a 3-digit identifier
    // even though it is good hex.
    if (value > (frame.format == IdFormat::Standard ? kMaxStdIdentifier : kMaxExtendedIdentifier)) {
        return CandumpError::IdentifierOutOfRange;
    }
    frame.id = value;
    const std::string_view data = text.substr(hash + 1);
    // These checks run before the even-length test, so "123#R", which has an odd length, is
    // reported as RemoteFrame and not BadData.
    if (!data.empty() && data[0] == '#') {
        return CandumpError::FdFrame;
    }
    if (!data.empty() && (data[0] == 'R' || data[0] == 'r')) {
        return CandumpError::RemoteFrame;
    }
    if (data.size() % 2 != 0) {
        return CandumpError::BadData;
    }
    // Long data is still scanned, so any non-hex character gives BadData before the count is
    // blamed; 18 good hex digits give TooManyDataBytes.
    if (data.size() > 16) {
        for (char c : data) {
            if (!HexDigitValue(c)) {
                return CandumpError::BadData;
            }
        }
        return CandumpError::TooManyDataBytes;
    }
    // At most 16 digits get this far, so the length is 0 to 8; "123#" gives length 0.
    frame.length = static_cast<uint8_t>(data.size() / 2);
    for (size_t i = 0; i < frame.length; ++i) {
        const std::optional<uint8_t> byte = HexByteValue(data[2 * i], data[2 * i + 1]);
        if (!byte) {
            return CandumpError::BadData;
        }
        frame.data[i] = *byte;
    }
    return CandumpError::None;
}

} // namespace

const char* CandumpErrorText(CandumpError error) {
    for (const ErrorTextRow& row : kErrorTexts) {
        if (row.error == error) {
            return row.text;
        }
    }
    return "unknown error";
}

CandumpParse ParseCandumpLine(std::string_view text) {
    CandumpParse result;
    CandumpLine line;
    LineCursor cursor{text, 0};
    cursor.SkipSpaces();
    result.error = ParseTimestamp(cursor, line.timeNs);
    if (result.error != CandumpError::None) {
        return result;
    }
    // A space must follow ')'. If the text ends there the interface is missing, and any other
    // character, as in "(1.0)x", counts as a bad time stamp.
    if (!IsSpace(cursor.Peek())) {
        result.error = cursor.AtEnd() ? CandumpError::MissingInterface : CandumpError::BadTimestamp;
        return result;
    }
    cursor.SkipSpaces();
    // Copied into the string so the parsed line does not point into text.
    line.interfaceName = std::string(cursor.TakeUntilSpace());
    if (line.interfaceName.empty()) {
        result.error = CandumpError::MissingInterface;
        return result;
    }
    cursor.SkipSpaces();
    const std::string_view frameText = cursor.TakeUntilSpace();
    if (frameText.empty()) {
        result.error = CandumpError::MissingFrame;
        return result;
    }
    result.error = ParseFrame(frameText, line.frame);
    if (result.error != CandumpError::None) {
        return result;
    }
    cursor.SkipSpaces();
    if (!cursor.AtEnd()) {
        result.error = CandumpError::TrailingText;
        return result;
    }
    result.line = line;
    return result;
}

std::string FormatCandumpLine(const CandumpLine& line) {
    char head[64];
    // Seconds are printed with ten digits and the fraction as six microsecond digits, dropping
    // anything finer: 1500000000 ns gives "(0000000001.500000) ".
    std::snprintf(head, sizeof(head), "(%010llu.%06llu) ",
                  static_cast<unsigned long long>(line.timeNs / 1000000000ull),
                  static_cast<unsigned long long>(line.timeNs % 1000000000ull / 1000ull));
    std::string text = head;
    text += line.interfaceName;
    text += ' ';
    char id[16];
    if (line.frame.format == IdFormat::Standard) {
        // Standard identifiers get 3 digits and extended ones 8, so the text parses back to the
        // same format.
        std::snprintf(id, sizeof(id), "%03X", static_cast<unsigned>(line.frame.id));
    } else {
        std::snprintf(id, sizeof(id), "%08X", static_cast<unsigned>(line.frame.id));
    }
    text += id;
    text += '#';
    // The second bound stops a length above the array from reading past it.
    for (size_t i = 0; i < line.frame.length && i < line.frame.data.size(); ++i) {
        AppendHexByte(text, line.frame.data[i]);
    }
    return text;
}

} // namespace zarnsim
