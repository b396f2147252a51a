#include "simulator/simulated/FrameBits.h"

#include <gtest/gtest.h>

namespace zarnsim {
namespace {

// Bits on the wire: 1 SOF + arbitration + control + data + 15 CRC, stuffed at
// worst one bit per four after the first, then 13 unstuffed bits (CRC
// delimiter, ACK 2, EOF 7, interframe space 3).
struct FrameBitsCase {
    IdentifierFormat format;
    uint8_t length;
    uint32_t bits;
};

static const FrameBitsCase kFrameBitsCases[] = {
    {IdentifierFormat::Standard, 0, 34 + 8 + 13}, // 34 stuffable, 8 stuff bits
    {IdentifierFormat::Standard, 1, 42 + 10 + 13},
    {IdentifierFormat::Standard, 4, 66 + 16 + 13},
    {IdentifierFormat::Standard, 8, 98 + 24 + 13}, // 135: the most a standard frame takes
    {IdentifierFormat::Extended, 0, 54 + 13 + 13},
    {IdentifierFormat::Extended, 8, 118 + 29 + 13}, // 160
    {IdentifierFormat::Standard, 9, 98 + 24 + 13},  // codes above 8 carry 8 bytes
};

TEST(FrameBits, CountsEveryFieldWithWorstCaseStuffing) {
    for (const FrameBitsCase& c : kFrameBitsCases) {
        EXPECT_EQ(FrameBitCount(c.format, c.length), c.bits)
            << "extended=" << (c.format == IdentifierFormat::Extended)
            << " length=" << int{c.length};
    }
}

} // namespace
} // namespace zarnsim
