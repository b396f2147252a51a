/*
 * Finds a PE image's machine from a prefix of its bytes. It checks the MZ and PE signatures and
 * each offset against the size before reading, then maps the machine word to ImageMachine.
 */
#include "control/LibraryImage.h"

#include "base/ByteOrder.h"

namespace {

constexpr size_t kSignatureOffsetField = 0x3C; // 32-bit offset of "PE\0\0"
constexpr uint16_t kMachineI386 = 0x014C;
constexpr uint16_t kMachineAmd64 = 0x8664;

} // namespace

ImageMachine ReadImageMachine(const uint8_t* bytes, size_t size) {
    if (size < kSignatureOffsetField + 4 || bytes[0] != 'M' || bytes[1] != 'Z')
        return ImageMachine::NotAnImage;
    // Comparing signature with size before subtracting stops size - signature from wrapping.
    // Offset 0xFF000080 is rejected, while offset 0x80 with size 0x86 leaves exactly 6 bytes and
    // passes.
    const uint32_t signature = GetU32LE(bytes + kSignatureOffsetField);
    // The signature and the machine word after it: 6 bytes inside the run.
    if (signature > size || size - signature < 6)
        return ImageMachine::NotAnImage;
    const uint8_t* pe = bytes + signature;
    if (pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0)
        return ImageMachine::NotAnImage;
    switch (GetU16LE(pe + 4)) {
    case kMachineI386:
        return ImageMachine::I386;
    case kMachineAmd64:
        return ImageMachine::Amd64;
    default:
        return ImageMachine::Other;
    }
}
