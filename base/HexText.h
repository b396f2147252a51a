// Hexadecimal digits and bytes in text, for every parser and formatter of the
// project. A character that is not a hex digit gives std::nullopt: callers
// decide what that means in their own format.
//
//   HexDigitValue('7') -> 7     HexDigitValue('b') -> 11    HexDigitValue('F') -> 15
//   HexDigitValue('g') -> nullopt, HexDigitValue(' ') -> nullopt
//   HexByteValue('d', 'E') -> 0xDE, HexByteValue('1', 'x') -> nullopt
//   HexDigitChar(10) -> 'A'     AppendHexByte(text, 0x0F) appends "0F"
#pragma once

#include <cstdint>
#include <optional>
#include <string>

std::optional<uint8_t> HexDigitValue(char character);

std::optional<uint8_t> HexByteValue(char high, char low);

// The upper-case digit of the low four bits of value.
char HexDigitChar(unsigned value);

// Two upper-case digits.
void AppendHexByte(std::string& text, uint8_t byte);
