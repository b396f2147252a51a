/*
 * Turns frame records and observed updates into the strings a list row shows. A time stamp becomes
 * a clock time within one day, and an identifier becomes upper-case hex. Format and direction
 * become fixed tags, and each data byte becomes two hex digits padded to four characters.
 * MakeFrameRowTexts and MakeObservedRowTexts read a record's fields through its accessors and pass
 * them through these helpers, while MakeNewObservedRowTexts works from an identifier alone.
 */
#include "monitor/RowText.h"

#include <cstdio>

#include "base/HexText.h"

namespace {

// Units of the records' time stamps.
constexpr uint32_t kUnitsPerSecond = kTimeStampUnitsPerSecond;
// At the 100 us unit the tests bear out, a millisecond is ten units, so the integer divisions
// below cut the last tenth rather than round it.
constexpr uint32_t kUnitsPerMillisecond = kUnitsPerSecond / 1000;
constexpr uint32_t kUnitsPerMinute = 60 * kUnitsPerSecond;
constexpr uint32_t kUnitsPerHour = 60 * kUnitsPerMinute;

} // namespace

std::string TimeText(uint32_t timeStamp) {
    // Each field divides down to its own unit and keeps the remainder within the next larger one.
    // For 123456789 that gives hours 3, minutes 205 mod 60 = 25, seconds 12345 mod 60 = 45 and
    // milliseconds 12345678 mod 1000 = 678.
    const auto hours = static_cast<int>((timeStamp / kUnitsPerHour) % 24);
    const auto minutes = static_cast<int>((timeStamp / kUnitsPerMinute) % 60);
    const auto seconds = static_cast<int>((timeStamp / kUnitsPerSecond) % 60);
    const auto milliseconds = static_cast<int>((timeStamp / kUnitsPerMillisecond) % 1000);
    char text[16]; // "hh:mm:ss.mmm" and the terminator
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", hours, minutes, seconds, milliseconds);
    return text;
}

std::string IdentifierText(uint32_t identifier) {
    char text[12]; // up to eight digits and the terminator
    std::snprintf(text, sizeof text, "%03X", static_cast<unsigned>(identifier));
    return text;
}

const char* FormatText(IdentifierFormat format) {
    return format == IdentifierFormat::Extended ? "XTD" : "STD";
}

const char* DirectionText(FrameDirection direction) {
    return direction == FrameDirection::Transmitted ? "Tx" : "Rx";
}

std::string DataText(const uint8_t* data, size_t count) {
    // Clamping keeps the reads inside the data field, so a count of 15 still yields 8 groups, 32
    // characters in all.
    if (count > kDataFieldSize) {
        count = kDataFieldSize;
    }
    // The string starts as all spaces and only the first two characters of each four-character
    // group are overwritten, which leaves two blanks after every byte.
    std::string text(count * 4, ' ');
    for (size_t i = 0; i < count; ++i) {
        text[i * 4] = HexDigitChar(data[i] >> 4u);
        text[i * 4 + 1] = HexDigitChar(data[i]);
    }
    return text;
}

FrameRowTexts MakeFrameRowTexts(const FrameRecord& record) {
    return FrameRowTexts{TimeText(TimeStampOf(record)), IdentifierText(IdentifierOf(record)),
                         FormatText(FormatOf(record)), DirectionText(DirectionOf(record)),
                         DataText(DataOf(record), DataByteCountOf(record))};
}

ObservedRowTexts MakeObservedRowTexts(const ObservedUpdateRecord& record) {
    return ObservedRowTexts{TimeText(TimeStampOf(record)), FormatText(FormatOf(record)),
                            DataText(DataOf(record), DataByteCountOf(record))};
}

NewObservedRowTexts MakeNewObservedRowTexts(uint32_t identifier) {
    return NewObservedRowTexts{IdentifierText(identifier), FormatText(IdentifierFormat::Standard),
                               DirectionText(FrameDirection::Received)};
}
