// The bit-timing word handed unchanged to the library with ZARNDLL_SetBusTiming,
// and the bit rate it sets up with the interface's 8 MHz clock.
//
// Bits 0-5 BRP (prescaler - 1), bits 6-7 SJW (not part of the rate), bits 8-11
// TSEG1 - 1, bits 12-14 TSEG2 - 1, bit 15 always 0.
//   RateFromBitTimingWord(0x49C0) -> 500000.0 (BRP 0, TSEG1 9, TSEG2 4: 16 quanta)
//   RateFromBitTimingWord(0x3ECB) -> 33333.33 (listed as 33300)
#pragma once

#include <cstdint>

// The largest word: bit 15 is always 0.
constexpr uint32_t kMaxBitTimingWord = 0x7FFF;

// Bits per second: 8,000,000 / ((BRP + 1) * (3 + TSEG1 + TSEG2)).
double RateFromBitTimingWord(uint32_t word);
