/*
 * Builds small synthetic images, plus truncated or altered copies of them. It checks that
 * ReadImageMachine names a machine only when both signatures and the whole machine word lie within
 * the given bytes. Many cases sit on the edges of the size checks, such as bytes ending exactly
 * after the machine word.
 */
#include "control/LibraryImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A tiny image: "MZ", the signature offset at 0x3C, "PE\0\0" and the machine
// word at `signatureAt`, zeros elsewhere, cut to `size` bytes.
std::vector<uint8_t> Image(uint32_t signatureAt, uint16_t machine, size_t size) {
    // The vector reaches past the machine word, and resize then cuts it or pads it with zeros to
    // the size the case asks for.
    std::vector<uint8_t> bytes(signatureAt + 24, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    for (int i = 0; i < 4; ++i)
        bytes[0x3C + i] = static_cast<uint8_t>(signatureAt >> (8 * i));
    bytes[signatureAt] = 'P';
    bytes[signatureAt + 1] = 'E';
    bytes[signatureAt + 4] = static_cast<uint8_t>(machine & 0xFF);
    bytes[signatureAt + 5] = static_cast<uint8_t>(machine >> 8);
    bytes.resize(size);
    return bytes;
}

std::vector<uint8_t> WithByte(std::vector<uint8_t> bytes, size_t offset, uint8_t value) {
    bytes[offset] = value;
    return bytes;
}

struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    ImageMachine machine;
};

TEST(LibraryImageTest, ReadsTheMachineOfTheHeader) {
    // Size 0x86 is 0x80 + 6, the first size that holds the whole machine word, and 0x85 cuts it.
    // Setting byte 0x3F to 0xFF turns offset 0x80 into 0xFF000080.
    const Case kCases[] = {
        {"i386", Image(0x80, 0x014C, 0x98), ImageMachine::I386},
        {"x86-64", Image(0x80, 0x8664, 0x98), ImageMachine::Amd64},
        {"ARM64", Image(0x80, 0xAA64, 0x98), ImageMachine::Other},
        {"signature right after the offset field", Image(0x40, 0x8664, 0x46), ImageMachine::Amd64},
        {"machine word ends the bytes", Image(0x80, 0x014C, 0x86), ImageMachine::I386},
        {"machine word cut in half", Image(0x80, 0x014C, 0x85), ImageMachine::NotAnImage},
        {"signature beyond the bytes", Image(0x80, 0x014C, 0x7F), ImageMachine::NotAnImage},
        {"signature offset near 4 GiB", WithByte(Image(0x80, 0x014C, 0x98), 0x3F, 0xFF),
         ImageMachine::NotAnImage},
        {"no MZ", WithByte(Image(0x80, 0x014C, 0x98), 0, 'X'), ImageMachine::NotAnImage},
        {"no PE", WithByte(Image(0x80, 0x014C, 0x98), 0x81, 'X'), ImageMachine::NotAnImage},
        {"PE without its zero bytes", WithByte(Image(0x80, 0x014C, 0x98), 0x83, 1),
         ImageMachine::NotAnImage},
        {"too short for the offset field", Image(0x80, 0x014C, 0x3F), ImageMachine::NotAnImage},
        {"empty", {}, ImageMachine::NotAnImage},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(ReadImageMachine(c.bytes.data(), c.bytes.size()), c.machine) << c.name;
    }
}

TEST(LibraryImageTest, ATextFileIsNoImage) {
    const std::string text = "MZ is how an executable starts, but this is only text.\n"
                             "Nothing here is a PE signature at the offset the header names.\n";
    // Text starting with "MZ" passes the first check, so it must be rejected by the offset or PE
    // signature checks.
    EXPECT_EQ(ReadImageMachine(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
              ImageMachine::NotAnImage);
}

TEST(LibraryImageTest, OwnMachineMatchesThePointerWidth) {
    EXPECT_EQ(OwnImageMachine(), sizeof(void*) == 8 ? ImageMachine::Amd64 : ImageMachine::I386);
}

} // namespace
