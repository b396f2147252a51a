// The texts that a frame or an observed update puts into a list row.
//
//   TimeText(0)          -> "00:00:00.000"   (100 us units; cut, not rounded)
//   TimeText(1234567)    -> "00:02:03.456"
//   TimeText(864000000)  -> "00:00:00.000"   (whole days dropped)
//   TimeText(0xFFFFFFFF) -> "23:18:16.729"
//   IdentifierText(0x10A) -> "10A", IdentifierText(1) -> "001",
//   IdentifierText(0xFFFFFFFF) -> "FFFFFFFF"
//   FormatText(Extended) -> "XTD", DirectionText(Transmitted) -> "Tx"
//   DataText({0x01, 0xAB, 0x7F}, 3) -> "01  AB  7F  " (two spaces after each byte)
//   MakeNewObservedRowTexts(0x10A) -> {"10A", "STD", "Rx"}
//
// A data length code of 9 to 15 shows the whole 8-byte data field and nothing
// beyond it.
#pragma once

#include "zarnapi/FrameRecords.h"

#include <cstddef>
#include <cstdint>
#include <string>

// "%02d:%02d:%02d.%03d": hours mod 24, minutes, seconds, milliseconds.
std::string TimeText(uint32_t timeStamp);

// "%03X": upper case, at least three digits.
std::string IdentifierText(uint32_t identifier);

// "STD" or "XTD".
const char* FormatText(IdentifierFormat format);

// "Rx" or "Tx".
const char* DirectionText(FrameDirection direction);

// "%02X  " for each of the first count bytes (count at most 8).
std::string DataText(const uint8_t* data, size_t count);

struct FrameRowTexts {
    std::string time;
    std::string identifier;
    std::string format;
    std::string direction;
    std::string data;
};

struct ObservedRowTexts {
    std::string time;
    std::string format;
    std::string data;
};

// A row that the observed-identifiers parse makes: the identifier as it
// shows a frame's, and the standard format and reception it is registered for.
struct NewObservedRowTexts {
    std::string identifier;
    std::string format;
    std::string direction;
};

FrameRowTexts MakeFrameRowTexts(const FrameRecord& record);
ObservedRowTexts MakeObservedRowTexts(const ObservedUpdateRecord& record);
NewObservedRowTexts MakeNewObservedRowTexts(uint32_t identifier);
