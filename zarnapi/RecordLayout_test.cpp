/*
 * Unit tests showing that each layout check passes a good field table and rejects the one defect
 * each bad table carries; a gap between fields passes every check.
 */
#include "zarnapi/RecordLayout.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The checks the record headers assert must also reject what they guard
// against; each table differs from a good one in one way.
constexpr RecordField kGood[] = {{0, 1}, {1, 4}, {5, 1}};
constexpr RecordField kGap[] = {{0, 1}, {2, 4}};
constexpr RecordField kOverlap[] = {{0, 1}, {1, 4}, {4, 2}};
constexpr RecordField kOutOfOrder[] = {{1, 4}, {0, 1}, {5, 1}};
constexpr RecordField kEmptyField[] = {{0, 1}, {1, 0}, {1, 5}};
// SIZE_MAX + 2 wraps to 1, so only the subtraction form in FieldsInsideRecord rejects this table.
constexpr RecordField kHugeOffset[] = {{0, 1}, {SIZE_MAX, 2}};

struct Bytes7 {
    uint8_t bytes[7];
};
struct Padded {
    uint32_t word;
    uint8_t byte;
};

TEST(RecordLayoutTest, FieldsInsideRecord) {
    EXPECT_TRUE(FieldsInsideRecord(kGood, 6));
    // A trailing spare byte still passes here; only LastFieldEndsRecord(kGood, 7) rejects it.
    EXPECT_TRUE(FieldsInsideRecord(kGood, 7));
    EXPECT_FALSE(FieldsInsideRecord(kGood, 5));
    EXPECT_FALSE(FieldsInsideRecord(kEmptyField, 6));
    EXPECT_FALSE(FieldsInsideRecord(kHugeOffset, 8));
    static_assert(FieldsInsideRecord(kGood, 6), "usable in static_assert");
}

TEST(RecordLayoutTest, FieldsDoNotOverlap) {
    EXPECT_TRUE(FieldsDoNotOverlap(kGood));
    EXPECT_TRUE(FieldsDoNotOverlap(kGap));
    EXPECT_FALSE(FieldsDoNotOverlap(kOverlap));
    EXPECT_FALSE(FieldsDoNotOverlap(kOutOfOrder));
}

TEST(RecordLayoutTest, LastFieldEndsRecord) {
    EXPECT_TRUE(LastFieldEndsRecord(kGood, 6));
    EXPECT_FALSE(LastFieldEndsRecord(kGood, 7));
    // Byte 1 is unused, yet the last field ends at 6, so this passes.
    EXPECT_TRUE(LastFieldEndsRecord(kGap, 6));
}

TEST(RecordLayoutTest, IsByteImage) {
    EXPECT_TRUE((IsByteImage<Bytes7, 7>()));
    EXPECT_FALSE((IsByteImage<Bytes7, 8>()));
    // Passed its own sizeof, Padded fails only on its alignment.
    EXPECT_FALSE((IsByteImage<Padded, sizeof(Padded)>()));
}

} // namespace
