/*
 * Parses one candump log line into time, interface and frame, and prints a frame back in the form
 * candump writes. ParseCandumpLine moves a LineCursor forward through the time stamp, the
 * interface name and the frame text, and hands the pieces to ParseTimestamp and ParseFrame. The
 * first failure ends parsing with an error code and a cutShort flag, and IsStartOfFrame settles
 * that flag for frame text. AppendCandumpLine goes the other way, truncating the time to
 * microseconds, and FormatCandumpLine applies it to a whole CandumpLine. CandumpErrorText finds an
 * error code's text in a fixed table.
 */
#include "candump/CandumpLine.h"

#include <cstdio>

#include "base/HexText.h"

namespace {

struct ErrorTextRow {
    CandumpError error;
    const char* text;
};

// One row per error code; a code without a row prints as "unknown error", which the bad-line test
// checks never happens for codes the parser returns.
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
    {CandumpError::BadRemoteLength, "remote frame length is not one digit 0 to 8 after 'R'"},
    {CandumpError::FdFrame, "CAN FD frames are not replayed"},
    {CandumpError::TrailingText, "unexpected text after the frame"},
};

// Spaces, tabs and line ends all separate fields, so the '\r' left on a CRLF log line is skipped
// like any trailing space.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A position in the line that only moves forward.
struct LineCursor {
    std::string_view text;
    size_t pos = 0;

    bool AtEnd() const { return pos >= text.size(); }
    // Gives '\0' at the end, so checks such as Peek() != ')' simply fail there without a bounds
    // test of their own.
    char Peek() const { return AtEnd() ? '\0' : text[pos]; }
    void SkipSpaces() {
        while (!AtEnd() && IsSpace(text[pos])) {
            ++pos;
        }
    }
    // Returns an empty view when the cursor already sits on a space or at the end; callers read
    // that as a missing field.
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
    // More than maxDigits digits also returns 0, so callers cannot tell too many digits from none;
    // the cursor then rests on the first extra digit, not at the end.
    size_t count = 0;
    value = 0;
    while (!cursor.AtEnd() && cursor.Peek() >= '0' && cursor.Peek() <= '9') {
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
    // At most ten digits of seconds: 9999999999 s times 10^9 ns is below 2^64, so timeNs cannot
    // overflow.
    if (TakeDigits(cursor, 10, seconds) == 0 || cursor.Peek() != '.') {
        return CandumpError::BadTimestamp;
    }
    ++cursor.pos;
    const size_t fractionDigits = TakeDigits(cursor, 9, fraction);
    if (fractionDigits == 0 || cursor.Peek() != ')') {
        return CandumpError::BadTimestamp;
    }
    ++cursor.pos;
    // Scales the fraction to nine digits: "2497" becomes 2497 × 10^5 = 249700000 ns. More than
    // nine fraction digits already failed above.
    for (size_t i = fractionDigits; i < 9; ++i) {
        fraction *= 10;
    }
    timeNs = seconds * 1000000000ull + fraction;
    return CandumpError::None;
}

// An empty text counts as all hex digits.
bool IsHexDigits(std::string_view text) {
    for (char c : text) {
        if (!HexDigitValue(c)) {
            return false;
        }
    }
    return true;
}

// Whether a frame text could be the start of one that parses: an identifier
// not yet finished, or data cut between the two digits of a byte.
bool IsStartOfFrame(std::string_view text) {
    // Without '#', one to eight hex digits could still grow into a 3- or 8-digit identifier:
    // "18FEF10" is true, while "12G" and "123456789" are false. With '#', the identifier must be
    // complete and the data an odd count of hex digits below 16, one digit short of a whole byte:
    // "123#DEADB" is true, while "123#R9" and "123##1" are false because 'R' and '#' are not hex.
    const size_t hash = text.find('#');
    const std::string_view id = text.substr(0, hash);
    if (!IsHexDigits(id) || id.size() > 8) {
        return false;
    }
    if (hash == std::string_view::npos) {
        return true;
    }
    const std::string_view data = text.substr(hash + 1);
    return (id.size() == 3 || id.size() == 8) && data.size() % 2 == 1 && data.size() < 16 &&
           IsHexDigits(data);
}

// "R" or "R0" to "R8", as candump writes a remote frame (the digit only when
// the length asked for is not 0).
CandumpError ParseRemote(std::string_view text, CanFrame& frame) {
    // A bare "R" is a remote frame asking for no data.
    if (text.empty()) {
        frame.length = 0;
        return CandumpError::None;
    }
    // "R44", "RX" and any digit above 8 fail here.
    if (text.size() != 1 || text[0] < '0' || text[0] > '8') {
        return CandumpError::BadRemoteLength;
    }
    frame.length = static_cast<uint8_t>(text[0] - '0');
    return CandumpError::None;
}

CandumpError ParseFrame(std::string_view text, CanFrame& frame) {
    const size_t hash = text.find('#');
    if (hash == std::string_view::npos) {
        return CandumpError::MissingFrame;
    }
    const std::string_view id = text.substr(0, hash);
    // The digit count alone picks the format, so "00000123" is an extended 0x123.
    if (id.size() != 3 && id.size() != 8) {
        return CandumpError::BadIdentifier;
    }
    uint32_t value = 0;
    for (char c : id) {
        const std::optional<uint8_t> digit = HexDigitValue(c);
        if (!digit) {
            return CandumpError::BadIdentifier;
        }
        // At most eight hex digits, so the value fits in 32 bits before the range check.
        value = value * 16u + *digit;
    }
    frame.format = id.size() == 3 ? IdentifierFormat::Standard : IdentifierFormat::Extended;
    if (value >
        (frame.format == IdentifierFormat::Standard ? kMaxStdIdentifier : kMaxExtendedIdentifier)) {
        return CandumpError::IdentifierOutOfRange;
    }
    frame.id = value;
    const std::string_view data = text.substr(hash + 1);
    // This check comes after the identifier checks, so "12##1" reports BadIdentifier rather than
    // FdFrame.
    if (!data.empty() && data[0] == '#') {
        return CandumpError::FdFrame;
    }
    // Both 'R' and 'r' mark a remote frame. remote is set before the length is checked; on
    // BadRemoteLength ParseCandumpLine returns no line, so the flag goes unused.
    if (!data.empty() && (data[0] == 'R' || data[0] == 'r')) {
        frame.remote = true;
        return ParseRemote(data.substr(1), frame);
    }
    // An odd count fails first, so an odd run longer than 16 digits is BadData, not
    // TooManyDataBytes.
    if (data.size() % 2 != 0) {
        return CandumpError::BadData;
    }
    // Only an even run of more than 16 hex digits is TooManyDataBytes; a non-hex character there
    // makes it BadData. Past this check the length is at most 8.
    if (data.size() > 16) {
        return IsHexDigits(data) ? CandumpError::TooManyDataBytes : CandumpError::BadData;
    }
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

// Linear search of kErrorTexts.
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
    // Each failure notes whether the text ran out there (cut short) or held
    // something no candump line has.
    const auto fail = [&result](CandumpError error, bool cutShort) {
        result.error = error;
        result.cutShort = cutShort;
        return result;
    };
    cursor.SkipSpaces();
    const CandumpError timeError = ParseTimestamp(cursor, line.timeNs);
    if (timeError != CandumpError::None) {
        // Only a time stamp that ran out of text counts as cut: "(1436509052.2497" is cut,
        // "(1436509052.2497x" is not, and MissingTimestamp never is.
        return fail(timeError, timeError == CandumpError::BadTimestamp && cursor.AtEnd());
    }
    // White space must follow the time stamp. "(1.0)" alone could still gain an interface, but
    // "(1.0)can0" never can.
    if (!IsSpace(cursor.Peek())) {
        return cursor.AtEnd() ? fail(CandumpError::MissingInterface, true)
                              : fail(CandumpError::BadTimestamp, false);
    }
    cursor.SkipSpaces();
    line.interfaceName = std::string(cursor.TakeUntilSpace());
    // The name can only be empty when the text ended after the spaces, so it counts as cut short.
    if (line.interfaceName.empty()) {
        return fail(CandumpError::MissingInterface, true);
    }
    cursor.SkipSpaces();
    const std::string_view frameText = cursor.TakeUntilSpace();
    if (frameText.empty()) {
        return fail(CandumpError::MissingFrame, true);
    }
    // Taken before parsing: a frame followed by a space or more text was not cut, however
    // unfinished it looks, as with "123#DEADB ".
    const bool frameEndsText = cursor.AtEnd();
    const CandumpError frameError = ParseFrame(frameText, line.frame);
    if (frameError != CandumpError::None) {
        return fail(frameError, frameEndsText && IsStartOfFrame(frameText));
    }
    cursor.SkipSpaces();
    // Any non-space text after the frame, such as " extra", fails and the parsed frame is dropped.
    if (!cursor.AtEnd()) {
        return fail(CandumpError::TrailingText, false);
    }
    result.line = line;
    return result;
}

void AppendCandumpLine(std::string& text, uint64_t timeNs, std::string_view interfaceName,
                       const CanFrame& frame) {
    // Integer division truncates: 1999 ns prints as 0.000001 s.
    const uint64_t microseconds = timeNs / 1000u;
    char time[48];
    // %010llu pads the seconds to at least ten digits and allows more; 48 bytes hold the largest
    // 64-bit values with brackets and fraction.
    std::snprintf(time, sizeof time, "(%010llu.%06llu) ",
                  static_cast<unsigned long long>(microseconds / 1000000),
                  static_cast<unsigned long long>(microseconds % 1000000));
    text += time;
    text.append(interfaceName.data(), interfaceName.size());
    text += ' ';
    char id[16];
    // The tests print 0xFFFFFFFF as 7FF or 1FFFFFFF, so the masked id fits in three or eight
    // digits plus '#' within 16 bytes.
    std::snprintf(id, sizeof id, frame.format == IdentifierFormat::Extended ? "%08X#" : "%03X#",
                  static_cast<unsigned>(MaskedIdentifier(frame.format, frame.id)));
    text += id;
    // A remote frame writes no data bytes; length 0 writes only "R", which ParseRemote reads back
    // as length 0.
    if (frame.remote) {
        text += 'R';
        if (frame.length != 0) {
            text += static_cast<char>('0' + frame.length % 10);
        }
        return;
    }
    // Also bounded by the data array's size, so a length beyond it prints only the bytes the frame
    // holds.
    for (size_t i = 0; i < frame.length && i < frame.data.size(); ++i) {
        AppendHexByte(text, frame.data[i]);
    }
}

std::string FormatCandumpLine(const CandumpLine& line) {
    std::string text;
    AppendCandumpLine(text, line.timeNs, line.interfaceName, line.frame);
    return text;
}
