#include "zarnapi/BitTimingWord.h"

#include <gtest/gtest.h>

namespace {

struct RuleCase {
    uint32_t word;
    double rate;
};

// Words outside the bit-rate table, to check each field's place in the rule: SJW
// (bits 6-7) and bit 15 play no part.
const RuleCase kRuleCases[] = {
    {0x0000, 8000000.0 / 3.0},           // BRP 0, TSEG1 0, TSEG2 0: 3 quanta
    {0x0001, 8000000.0 / 6.0},           // BRP 1
    {0x0100, 8000000.0 / 4.0},           // TSEG1 1
    {0x1000, 8000000.0 / 4.0},           // TSEG2 1
    {0x00C0, 8000000.0 / 3.0},           // SJW 3 only
    {0x7F3F, 8000000.0 / (64.0 * 25.0)}, // every rate field at its largest
};

TEST(BitTimingWordTest, RuleUsesPrescalerAndBothSegments) {
    for (const RuleCase& c : kRuleCases) {
        EXPECT_DOUBLE_EQ(RateFromBitTimingWord(c.word), c.rate) << std::hex << c.word;
    }
}

} // namespace
