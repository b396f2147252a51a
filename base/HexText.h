// Hexadecimal digits and bytes in text, for every parser and formatter of the
// project. A character that is not a hex digit gives std::nullopt: callers
// decide what that means in their own format.
//
//   HexDigitValue('7') -> 7     HexDigitValue('b') -> 11    HexDigitValue('F') -> 15
//   HexDigitValue('g') -> nullopt, HexDigitValue(' ') -> nullopt
//   HexByteValue('d', 'E') -> 0xDE, HexByteValue('1', 'x') -> nullopt
//   HexDigitChar(10) -> 'A'     AppendHexByte(text, 0x0F) appends "0F"
//   HexWordValue("7fF", 8) -> 0x7FF, HexWordValue("123456789", 8) -> nullopt
//   AppendHexDigits(text, 0x123, 8) appends "00000123"
#pragma once

#include <cstdint>
#include <optional>
#include <cstddef>
#include <string>
#include <string_view>

std::optional<uint8_t> HexDigitValue(char character);

std::optional<uint8_t> HexByteValue(char high, char low);

// The upper-case digit of the low four bits of value.
char HexDigitChar(unsigned value);

// Two upper-case digits.
void AppendHexByte(std::string& text, uint8_t byte);

// 1 to maxDigits (at most 8) hex digits of either case, nothing else.
std::optional<uint32_t> HexWordValue(std::string_view text, size_t maxDigits);

// The low digits*4 bits of value as that many upper-case digits.
void AppendHexDigits(std::string& text, uint32_t value, int digits);
