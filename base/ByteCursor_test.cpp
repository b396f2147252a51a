/*
 * Checks that ByteCursor reads little-endian fields in order, fails for good once a read passes
 * the end, accepts reading exactly to the end and takes a null pointer with no bytes.
 */
#include "base/ByteCursor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ByteCursorTest, ReadsLittleEndianFieldsInOrder) {
    const std::vector<uint8_t> bytes = {0x34, 0x12, 0x07, 0xAA, 0xBB, 0xCC, 0x78, 0x56, 0x34, 0x12};
    ByteCursor cursor(bytes.data(), bytes.size());
    EXPECT_EQ(cursor.ReadU16(), 0x1234);
    EXPECT_EQ(cursor.ReadU8(), 0x07);
    cursor.Skip(1);
    uint8_t copied[2] = {};
    cursor.ReadBytes(copied, 2);
    EXPECT_EQ(copied[0], 0xBB);
    EXPECT_EQ(copied[1], 0xCC);
    // 2 + 1 + 1 + 2 bytes consumed so far, leaving 4 of the 10 for the final ReadU32.
    EXPECT_EQ(cursor.Offset(), 6u);
    EXPECT_EQ(cursor.Remaining(), 4u);
    EXPECT_EQ(cursor.ReadU32(), 0x12345678u);
    EXPECT_FALSE(cursor.Failed());
}

// Each read that passes the end fails, returns zeros, and leaves the cursor failed
// even for reads that would fit.
struct PastEndCase {
    const char* name;
    size_t size;
    void (*read)(ByteCursor&);
};

// Every case reads, skips or copies more than its size allows: 0 < 1, 1 < 2, and 3 < 4 for the
// other three.
const PastEndCase kPastEndCases[] = {
    {"u8 of nothing", 0, [](ByteCursor& c) { EXPECT_EQ(c.ReadU8(), 0); }},
    {"u16 of one byte", 1, [](ByteCursor& c) { EXPECT_EQ(c.ReadU16(), 0); }},
    {"u32 of three bytes", 3, [](ByteCursor& c) { EXPECT_EQ(c.ReadU32(), 0u); }},
    {"skip past end", 3, [](ByteCursor& c) { c.Skip(4); }},
    {"bytes past end", 3,
     [](ByteCursor& c) {
         uint8_t copied[4] = {1, 1, 1, 1};
         c.ReadBytes(copied, 4);
         for (uint8_t byte : copied) {
             EXPECT_EQ(byte, 0);
         }
     }},
};

TEST(ByteCursorTest, PassingTheEndIsSticky) {
    const std::vector<uint8_t> bytes = {0x11, 0x22, 0x33};
    for (const PastEndCase& c : kPastEndCases) {
        // The cursor sees only the first c.size bytes of the three, so the later ReadU8 stays
        // inside the vector.
        ByteCursor cursor(bytes.data(), c.size);
        c.read(cursor);
        EXPECT_TRUE(cursor.Failed()) << c.name;
        EXPECT_EQ(cursor.ReadU8(), 0) << c.name; // a byte is there when size > 0, still 0
        EXPECT_TRUE(cursor.Failed()) << c.name;
        EXPECT_EQ(cursor.Remaining(), 0u) << c.name;
    }
}

TEST(ByteCursorTest, ExactEndIsNotAFailure) {
    const std::vector<uint8_t> bytes = {0x01, 0x02, 0x03};
    ByteCursor cursor(bytes.data(), bytes.size());
    cursor.Skip(1);
    EXPECT_EQ(cursor.ReadU16(), 0x0302);
    EXPECT_FALSE(cursor.Failed());
    // Skip(0) at the very end claims nothing, and 0 > 0 is false, so it does not fail.
    cursor.Skip(0);
    EXPECT_FALSE(cursor.Failed());
}

TEST(ByteCursorTest, NullWithNoBytes) {
    ByteCursor cursor(nullptr, 0);
    // A zero-length skip never touches the null pointer; the following ReadU8 needs one byte and
    // fails.
    cursor.Skip(0);
    EXPECT_FALSE(cursor.Failed());
    EXPECT_EQ(cursor.ReadU8(), 0);
    EXPECT_TRUE(cursor.Failed());
}

} // namespace
