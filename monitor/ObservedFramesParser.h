// The identifiers to observe, written by the user as hexadecimal entries
// separated by commas, turned into the values of the observed rows.
//
//   "10A,200,300" -> {0x10A, 0x200, 0x300}, Accepted
//   ""            -> {}, Accepted
//   "1ff,a0"      -> {0x1FF, 0xA0}, Accepted (either case)
//   "123456789"   -> {0x23456789}, Accepted (32-bit wrap: the last eight digits)
//   "10A,200,"    -> {0x10A, 0x200}, WrongFormat (a comma ends the text)
//   "10A, 200"    -> {0x10A}, WrongFormat (space)
//   "0x10A"       -> {}, WrongFormat (at the x)
//   21 entries    -> the first 20, TooManyFrames
//
// The values accepted before a fault stay in `values`: the dialog shows them
// as rows before the message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zarnapi/ObservedRows.h"

// Each accepted value becomes a row registered with the library.
constexpr size_t kMaxObservedFrames = kMaxObservedRows;

enum class ObservedParseOutcome { Accepted, WrongFormat, TooManyFrames };

struct ObservedParseResult {
    std::vector<uint32_t> values;
    ObservedParseOutcome outcome;
};

ObservedParseResult ParseObservedText(const std::string& text);

// "Wrong format", "Too many frames. Maximum 20", or nullptr for Accepted.
const char* ObservedParseMessage(ObservedParseOutcome outcome);
