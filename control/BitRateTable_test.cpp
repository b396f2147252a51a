#include "control/BitRateTable.h"

#include <gtest/gtest.h>

namespace {

struct RateRow {
    uint32_t rate;
    uint32_t word;
    double rateByRule; // rounded to 0.1 as in the design table
};

const RateRow kExpectedRows[kBitRateCount] = {
    {10000, 0x7FDF, 10000.0},     {20000, 0x7FCF, 20000.0},   {33300, 0x3ECB, 33333.3},
    {40000, 0x7FC7, 40000.0},     {50000, 0x5CC7, 50000.0},   {62500, 0x49C7, 62500.0},
    {75000, 0x5AC5, 74074.1},     {80000, 0x7FC3, 80000.0},   {83333, 0x2B85, 83333.3},
    {95200, 0x36C6, 95238.1},     {100000, 0x5CC3, 100000.0}, {125000, 0x49C3, 125000.0},
    {250000, 0x49C1, 250000.0},   {500000, 0x49C0, 500000.0}, {800000, 0x2580, 800000.0},
    {1000000, 0x1440, 1000000.0},
};

TEST(BitRateTableTest, RowsHoldRatesAndWordsInListOrder) {
    for (int row = 0; row < kBitRateCount; ++row) {
        EXPECT_EQ(kBitRateTable[row].rate, kExpectedRows[row].rate) << "row " << row;
        EXPECT_EQ(kBitRateTable[row].bitTimingWord, kExpectedRows[row].word) << "row " << row;
    }
}

TEST(BitRateTableTest, EveryWordGivesItsRateByTheRule) {
    for (int row = 0; row < kBitRateCount; ++row) {
        EXPECT_NEAR(RateFromBitTimingWord(kBitRateTable[row].bitTimingWord),
                    kExpectedRows[row].rateByRule, 0.05)
            << "row " << row;
    }
}

TEST(BitRateTableTest, WordsHaveBit15Clear) {
    for (const BitRateEntry& entry : kBitRateTable) {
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
        EXPECT_NEAR(RateFromBitTimingWord(entry.bitTimingWord), c.rate, 0.05)
            << "mode " << c.busMode;
    }
}

} // namespace
