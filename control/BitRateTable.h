// The bit rates offered in the bit-rate list, one row per list item in this
// order, each with the bit-timing word handed unchanged to the library.
//
// Every word gives its rate by the rule of zarnapi/BitTimingWord.h; rows 2, 6, 8
// and 9 list a rounder rate than their word gives (33300 for 33333.3).
//
// Row 1 of the list depends on the bus mode:
//   BitRateRowOneForBusMode(0) -> {25000, 0x5CCF}   (single wire, modes 0 and 1)
//   BitRateRowOneForBusMode(3) -> {20000, 0x7FCF}   (dual wire, modes 2 and 3: the table's row 1)
#pragma once

#include <cstdint>

#include "zarnapi/BitTimingWord.h"

struct BitRateEntry {
    uint32_t rate;          // nominal bits per second, shown as "%d"
    uint32_t bitTimingWord; // 16-bit word in a 32-bit field
};

constexpr int kBitRateCount = 16;
extern const BitRateEntry kBitRateTable[kBitRateCount];

// 500000 bit/s, selected when the dialog starts.
constexpr int kDefaultBitRateRow = 13;

// The list position whose entry follows the bus mode.
constexpr int kBusModeDependentRow = 1;

// Bus modes below 2 are single-wire and get the single-wire row 1; the others
// get the table's own row 1.
BitRateEntry BitRateRowOneForBusMode(int32_t busMode);
