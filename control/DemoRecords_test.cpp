/*
 * Compares the whole byte image of each demo record with a hand-written array. A moved offset, a
 * wrong byte order or a changed record size then fails the comparison.
 */
#include "control/DemoRecords.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Copies the bytes into a vector so gtest can compare and print them whole.
std::vector<uint8_t> BytesOf(const uint8_t* bytes, size_t size) {
    return std::vector<uint8_t>(bytes, bytes + size);
}

TEST(DemoRecordsTest, TransmitFrameRecordImage) {
    const std::vector<uint8_t> expected = {
        0x00, 0x00, 0x00, 0x00,             // 0: not set
        0x01,                               // 4
        0x00, 0x00, 0x00, 0x00,             // 5: not set
        0x23, 0x01, 0x00, 0x00,             // 9: identifier 0x123, plain number
        0x04,                               // 13: number of data bytes
        0xAA, 0x55, 0xAA, 0x55,             // 14: data
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 18: not set
    };
    const TransmitFrameRecord record = MakeTransmitFrameRecord();
    // Using sizeof record.bytes makes the test fail if the record is not exactly the 24 bytes
    // listed.
    EXPECT_EQ(BytesOf(record.bytes, sizeof record.bytes), expected);
}

TEST(DemoRecordsTest, OnlineParameterRecordImage) {
    const std::vector<uint8_t> expected = {
        0x80,                   // 0
        0x00, 0x01, 0x00, 0x00, // 1: 0x100
        0xFF, 0x0F, 0x00, 0x00, // 5: 0xFFF
        0x00,                   // 9
        0x00, 0x00, 0x00, 0x00, // 10
        0x00, 0x00, 0x00, 0x00, // 14
        0x00, 0x00, 0x00, 0x00, // 18
        0x00, 0x00, 0x00, 0x00, // 22
    };
    const OnlineParameterRecord record = MakeOnlineParameterRecord();
    // The expected image has 26 bytes, with the four 32-bit fields from offset 10 all zero.
    EXPECT_EQ(BytesOf(record.bytes, sizeof record.bytes), expected);
}

} // namespace
