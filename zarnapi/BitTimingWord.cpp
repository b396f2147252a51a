#include "zarnapi/BitTimingWord.h"

namespace {
constexpr double kClockHz = 8000000.0;
} // namespace

double RateFromBitTimingWord(uint32_t word) {
    const uint32_t prescaler = (word & 0x3Fu) + 1;
    const uint32_t timeSegment1 = (word >> 8) & 0x0Fu;
    const uint32_t timeSegment2 = (word >> 12) & 0x07u;
    // The sync segment plus both segments, each stored less one: 1 + (TSEG1+1) + (TSEG2+1).
    const uint32_t quantaPerBit = 3 + timeSegment1 + timeSegment2;
    return kClockHz / static_cast<double>(prescaler * quantaPerBit);
}
