// Reading the small texts of settings and protocols: trimmed, as numbers, as
// network addresses and names. Each takes the whole text or refuses it.
//
//   Trim("  a b \t")        -> "a b"
//   ParseInteger("-42")     -> -42;  ParseInteger("0x1F") -> 31;  ParseInteger("4 2") -> refused
//   ParseHex("7E8")         -> 0x7E8 (with or without "0x")
//   IsDottedIpv4("127.0.0.1") -> true;  IsDottedIpv4("256.0.0.1") -> false
//   IsHostName("pi.local")  -> true;   IsHostName("pi..local") -> false
//   IsBusName("can0")       -> true;   IsBusName("can 0") -> false
#pragma once

#include <string_view>

// Without the spaces, tabs, CRs and LFs at either end.
std::string_view Trim(std::string_view text);

// Decimal, or hexadecimal after "0x"; optionally negative; at most 12 digits.
// False, with `value` unchanged, for anything else.
bool ParseInteger(std::string_view text, long long& value);

// Hexadecimal digits, with or without "0x".
bool ParseHex(std::string_view text, long long& value);

// Four decimal numbers 0 to 255 separated by dots, nothing else.
bool IsDottedIpv4(std::string_view text);

// A host name's labels of letters, digits and '-', separated by single dots,
// at most 253 characters.
bool IsHostName(std::string_view text);

// A CAN bus's name as it goes between spaces in socketcand's commands:
// letters, digits, '_', '-' and '.'.
bool IsBusName(std::string_view text);
