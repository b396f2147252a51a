/*
 * Checks that CanFrame equality compares identifier, format, remote flag, length and only the data
 * bytes within the length, and that it does so in both orders along with !=.
 */
#include "base/CanFrame.h"

#include <gtest/gtest.h>

namespace {

constexpr IdentifierFormat kStd = IdentifierFormat::Standard;
constexpr IdentifierFormat kExt = IdentifierFormat::Extended;

// Two data bytes, so only data[0] and data[1] of the other frame can make a difference.
const CanFrame kFrame{0x10A, kStd, 2, {0x01, 0xAB}, false};

TEST(CanFrameTest, EqualityCountsTheFrameAndTheBytesWithinItsLength) {
    struct Case {
        const char* name;
        CanFrame other;
        bool equal;
    };
    const Case kCases[] = {
        {"the same frame", {0x10A, kStd, 2, {0x01, 0xAB}, false}, true},
        {"other bytes past the length", {0x10A, kStd, 2, {0x01, 0xAB, 0x77, 0, 0, 0, 0, 9}}, true},
        {"another identifier", {0x10B, kStd, 2, {0x01, 0xAB}}, false},
        {"the other format", {0x10A, kExt, 2, {0x01, 0xAB}}, false},
        {"a remote request", {0x10A, kStd, 2, {0x01, 0xAB}, true}, false},
        {"a shorter length", {0x10A, kStd, 1, {0x01, 0xAB}}, false},
        {"a longer length", {0x10A, kStd, 3, {0x01, 0xAB, 0x00}}, false},
        {"the first byte other", {0x10A, kStd, 2, {0x00, 0xAB}}, false},
        {"the last byte other", {0x10A, kStd, 2, {0x01, 0xAC}}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kFrame == c.other, c.equal);
        // The comparison is repeated with the operands swapped, to check that equality does not
        // depend on which side a frame stands.
        EXPECT_EQ(c.other == kFrame, c.equal);
        EXPECT_EQ(kFrame != c.other, !c.equal);
    }
}

// At length 8 the count is capped at kMaxCanDataBytes, so the last byte, data[7], is compared as
// well.
TEST(CanFrameTest, AllEightBytesCountAtTheLongestLength) {
    CanFrame a{0x7FF, kStd, 8, {1, 2, 3, 4, 5, 6, 7, 8}};
    CanFrame b = a;
    EXPECT_EQ(a, b);
    b.data[7] = 9;
    EXPECT_NE(a, b);
}

} // namespace
