/*
 * Checks the bit-rate table against the hand-written rows of kExpectedBitRates. It covers rate and
 * word per row, the rate each word gives by RateFromBitTimingWord, that no word uses bits above
 * 14, the default row, and the row-one substitution for each bus mode.
 */
#include "control/BitRateTable.h"

#include "control/BitRateTable_expected.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

TEST(BitRateTableTest, RowsHoldRatesAndWordsInListOrder) {
    // Stops the test if the two tables differ in length, since the loops below index both by row.
    ASSERT_EQ(std::size(kExpectedBitRates), size_t{kBitRateCount});
    for (int row = 0; row < kBitRateCount; ++row) {
        EXPECT_EQ(kBitRateTable[row].rate, kExpectedBitRates[row].rate) << "row " << row;
        EXPECT_EQ(kBitRateTable[row].bitTimingWord, kExpectedBitRates[row].word) << "row " << row;
    }
}

TEST(BitRateTableTest, EveryWordGivesItsRateByTheRule) {
    for (int row = 0; row < kBitRateCount; ++row) {
        // The tolerance 0.05 is half the 0.1 to which rateByRule is rounded.
        EXPECT_NEAR(RateFromBitTimingWord(kBitRateTable[row].bitTimingWord),
                    kExpectedBitRates[row].rateByRule, 0.05)
            << "row " << row;
    }
}

TEST(BitRateTableTest, WordsHaveBit15Clear) {
    for (const BitRateEntry& entry : kBitRateTable) {
        // The mask covers bits 15 to 31, so any word that does not fit in 15 bits fails.
        EXPECT_EQ(entry.bitTimingWord & 0xFFFF8000u, 0u) << entry.rate;
    }
}

TEST(BitRateTableTest, DefaultRowIs500000) {
    EXPECT_EQ(kBitRateTable[kDefaultBitRateRow].rate, 500000u);
    EXPECT_EQ(kBitRateTable[kDefaultBitRateRow].bitTimingWord, 0x49C0u);
}

struct BusModeCase {
    int32_t busMode;
    uint32_t rate;
    uint32_t word;
};

const BusModeCase kBusModeCases[] = {
    {0, 25000, 0x5CCF}, // single wire low speed
    {1, 25000, 0x5CCF}, // single wire high speed
    {2, 20000, 0x7FCF}, // dual wire mid speed
    {3, 20000, 0x7FCF}, // dual wire high speed
};

TEST(BitRateTableTest, RowOneFollowsTheBusMode) {
    for (const BusModeCase& c : kBusModeCases) {
        const BitRateEntry entry = BitRateRowOneForBusMode(c.busMode);
        EXPECT_EQ(entry.rate, c.rate) << "mode " << c.busMode;
        EXPECT_EQ(entry.bitTimingWord, c.word) << "mode " << c.busMode;
        // The single-wire word 0x5CCF must itself give 25000 by the rule, like the table rows.
        EXPECT_NEAR(RateFromBitTimingWord(entry.bitTimingWord), c.rate, 0.05)
            << "mode " << c.busMode;
    }
}

} // namespace
