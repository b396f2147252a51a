// Stamps for the frames of one read: the read's arrival, the adapter's
// spacing where it sends time stamps, across their wrap, never before the
// last stamp given nor after the arrival.
#include "simulator/slcan/SlcanStamps.h"

#include <gtest/gtest.h>

#include <vector>

namespace zarnsim::slcan {
namespace {

constexpr uint64_t kMs = 1'000'000;

TEST(SlcanStamps, AdapterSpacingAcrossTheWrap) {
    struct Case {
        uint16_t earlier;
        uint16_t later;
        uint64_t ms;
    };
    const Case cases[] = {
        {1000, 1025, 25}, {59990, 5, 15},        {7, 7, 0}, {0, 59999, 59999},
        {59999, 0, 1},    {30000, 29999, 59999}, // taken as a whole round later, never as earlier
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.earlier << " -> " << c.later);
        EXPECT_EQ(AdapterSpacingNs(c.earlier, c.later), c.ms * kMs);
    }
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
            frame.adapterMs = ms;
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
