// Stamps for the frames of one read: the read's arrival, the adapter's
// spacing where it sends time stamps, across their wrap, never before the
// last stamp given nor after the arrival.
#include "simulator/slcan/SlcanStamps.h"

#include <gtest/gtest.h>

#include <vector>

namespace zarnsim::slcan {
namespace {

constexpr uint64_t kMs = 1'000'000;

constexpr SlcanStampFormat kMs4{4, 60000, 1000};          // LAWICEL's
constexpr SlcanStampFormat kUs8{8, 3600000000u, 1000000}; // a CANable 2 fork's Z2
constexpr SlcanStampFormat kMs8{8, 4294967296u, 1000};    // an Arduino sketch's millis()
constexpr SlcanStampFormat kUnknown8{8, 0, 1000000};      // a family not known
constexpr SlcanStampFormat kCounter{4, 65536, 0};         // a frame counter

TEST(SlcanStamps, WhatAStampCounts) {
    struct Case {
        uint32_t value;
        SlcanStampFormat format;
        std::optional<uint64_t> ns;
        uint64_t wrapNs;
    };
    const Case cases[] = {
        {0xEA5F, kMs4, 59999 * kMs, 60000 * kMs},
        {0xEA60, kMs4, std::nullopt, 0}, // 60000: past LAWICEL's wrap, another count
        {0, kMs4, 0, 60000 * kMs},
        {3599999999u, kUs8, 3599999999000u, 3600000000000u},
        {3600000000u, kUs8, std::nullopt, 0},
        {0xFFFFFFFFu, kMs8, 0xFFFFFFFFull * kMs, 4294967296ull * kMs},
        {1000, kUnknown8, kMs, 0},
        {7, kCounter, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " of " << int(c.format.digits) << " digits");
        const std::optional<AdapterTime> time = AdapterTimeOf(c.value, c.format);
        ASSERT_EQ(time.has_value(), c.ns.has_value());
        if (time) {
            EXPECT_EQ(time->ns, *c.ns);
            EXPECT_EQ(time->wrapNs, c.wrapNs);
        }
    }
}

TEST(SlcanStamps, AdapterSpacingAcrossTheWrap) {
    struct Case {
        uint32_t earlier;
        uint32_t later;
        SlcanStampFormat format;
        uint64_t ns;
    };
    const Case cases[] = {
        {1000, 1025, kMs4, 25 * kMs},
        {59990, 5, kMs4, 15 * kMs},
        {7, 7, kMs4, 0},
        {0, 59999, kMs4, 59999 * kMs},
        {59999, 0, kMs4, 1 * kMs},
        {30000, 29999, kMs4, 59999 * kMs}, // taken as a whole round later, never as earlier
        {3599999000u, 500, kUs8, 1500 * 1000},
        {0xFFFFFFFFu, 2, kMs8, 3 * kMs},
        {1000, 3500, kUnknown8, 2500 * 1000},
        {3500, 1000, kUnknown8, 0}, // no wrap known: a step back is no spacing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.earlier << " -> " << c.later);
        EXPECT_EQ(AdapterSpacingNs(*AdapterTimeOf(c.earlier, c.format),
                                   *AdapterTimeOf(c.later, c.format)),
                  c.ns);
    }
    // Two counts (a stamp of 4 digits, then one of 8) give no spacing.
    EXPECT_EQ(AdapterSpacingNs(*AdapterTimeOf(10, kMs4), *AdapterTimeOf(20, kMs8)), 0u);
}

TEST(SlcanStamps, OneReadsFrames) {
    const std::optional<uint16_t> none;
    struct Case {
        const char* name;
        uint64_t previousMs; // a read before of one frame without a stamp; 0: none
        uint64_t arrivalMs;
        std::vector<std::optional<uint16_t>> adapterMs;
        std::vector<uint64_t> stampsMs;
    };
    const Case cases[] = {
        {"spacing from the adapter", 0, 10000, {1000, 1010, 1025}, {9975, 9985, 10000}},
        {"across the wrap", 0, 10000, {59990, 5}, {9985, 10000}},
        {"across the wrap, longer", 0, 10000, {59000, 59999, 1000}, {8000, 8999, 10000}},
        {"no adapter stamps", 0, 10000, {none, none, none}, {10000, 10000, 10000}},
        {"one without: shares the next one's", 0, 10000, {1000, none, 1020}, {10000, 10000, 10000}},
        {"the last without", 0, 10000, {1000, 1020, none}, {9980, 10000, 10000}},
        {"not before the last stamp", 9990, 10000, {0, 100}, {9990, 10000}},
        {"not before the last, partly", 9950, 10000, {0, 70, 100}, {9950, 9970, 10000}},
        {"a clock that went back", 10000, 9000, {0, 100}, {10000, 10000}},
        {"more than the clock since zero", 0, 20, {0, 100}, {0, 20}},
        {"the same adapter stamps", 0, 10000, {500, 500}, {10000, 10000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdapterStamps stamps;
        std::vector<AdapterFrame> frames;
        if (c.previousMs != 0) {
            frames.resize(1);
            stamps.StampRead(frames, 0, c.previousMs * kMs);
        }
        const size_t first = frames.size();
        for (const std::optional<uint16_t>& ms : c.adapterMs) {
            AdapterFrame frame;
            if (ms) {
                frame.adapterTime = AdapterTimeOf(*ms, kMs4);
            }
            frames.push_back(frame);
        }
        stamps.StampRead(frames, first, c.arrivalMs * kMs);
        ASSERT_EQ(frames.size() - first, c.stampsMs.size());
        for (size_t i = 0; i < c.stampsMs.size(); ++i) {
            EXPECT_EQ(frames[first + i].stampNs, c.stampsMs[i] * kMs) << "frame " << i;
            EXPECT_EQ(frames[first + i].arrivalNs, c.arrivalMs * kMs) << "frame " << i;
        }
        EXPECT_EQ(stamps.LastNs(), c.stampsMs.back() * kMs);
        if (c.previousMs != 0) {
            EXPECT_EQ(frames[0].stampNs, c.previousMs * kMs); // an earlier read's stay
        }
    }
}

} // namespace
} // namespace zarnsim::slcan
