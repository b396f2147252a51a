#include "zarnapi/StdIdentifier.h"

#include <gtest/gtest.h>

namespace {

struct EncodeCase {
    uint32_t identifier;
    uint32_t word;
};

const EncodeCase kEncodeCases[] = {
    {0x10A, 0x4021},      // the start-up identifiers 10A, 200, 300
    {0x200, 0x0040},      //
    {0x300, 0x0060},      //
    {0x123, 0x6024},      // the transmit frame's identifier
    {0x7FF, 0xE0FF},      // largest standard identifier
    {0x000, 0x0000},      //
    {0x001, 0x2000},      //
    {0x008, 0x0001},      //
    {0x1234, 0x8046},     // bits above bit 10 dropped: word of 0x234
    {0xFFFFFFFF, 0xE0FF}, // an observed row "FFFFFFFF" registers as 0x7FF
};

TEST(StdIdentifierTest, EncodesTableOfIdentifiers) {
    for (const EncodeCase& c : kEncodeCases) {
        EXPECT_EQ(EncodeStdIdentifier(c.identifier), c.word) << std::hex << c.identifier;
    }
}

struct DecodeCase {
    uint8_t byte2;
    uint8_t byte3;
    uint32_t identifier;
};

const DecodeCase kDecodeCases[] = {
    {0x21, 0x40, 0x10A}, {0x00, 0x20, 0x001}, {0xFF, 0xE0, 0x7FF},
    {0x21, 0x5F, 0x10A}, // low five bits of byte 3 are not part of the identifier
    {0xFF, 0xFF, 0x7FF}, {0x00, 0x1F, 0x000}, {0x80, 0x00, 0x400},
};

TEST(StdIdentifierTest, DecodesTableOfBytePairs) {
    for (const DecodeCase& c : kDecodeCases) {
        EXPECT_EQ(DecodeStdIdentifier(c.byte2, c.byte3), c.identifier)
            << std::hex << int{c.byte2} << " " << int{c.byte3};
    }
}

TEST(StdIdentifierTest, WordDecodesBackToEveryStandardIdentifier) {
    for (uint32_t identifier = 0; identifier <= 0x7FF; ++identifier) {
        const uint32_t word = EncodeStdIdentifier(identifier);
        ASSERT_EQ(word & 0x1F00u, 0u) << std::hex << identifier; // bits 8-12 stay 0
        ASSERT_LE(word, 0xFFFFu) << std::hex << identifier;
        const auto low = static_cast<uint8_t>(word & 0xFF);
        const auto high = static_cast<uint8_t>(word >> 8);
        ASSERT_EQ(DecodeStdIdentifier(low, high), identifier) << std::hex << identifier;
    }
}

} // namespace
