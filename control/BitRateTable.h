// The bit rates offered in the bit-rate list, one row per list item in this
// order, each with the bit-timing word handed unchanged to the library.
//
// Bit-timing word: bits 0-5 BRP (prescaler - 1), bits 6-7 SJW (not part of the
// rate), bits 8-11 TSEG1 - 1, bits 12-14 TSEG2 - 1, bit 15 always 0.
//   RateFromBitTimingWord(0x49C0) -> 500000.0 (BRP 0, TSEG1 9, TSEG2 4: 16 quanta)
//   RateFromBitTimingWord(0x3ECB) -> 33333.33 (listed as 33300)
//
// Row 1 of the list depends on the bus mode:
//   BitRateRowOneForBusMode(0) -> {25000, 0x5CCF}   (single wire, modes 0 and 1)
//   BitRateRowOneForBusMode(3) -> {20000, 0x7FCF}   (dual wire, modes 2 and 3: the table's row 1)
#pragma once

#include <cstdint>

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

// Bits per second given by the word's timing fields with an 8 MHz clock:
// 8,000,000 / ((BRP + 1) * (3 + TSEG1 + TSEG2)).
double RateFromBitTimingWord(uint32_t word);
