// Which processor a Windows library file (a PE image) was built for, read
// from the first bytes of the file: the "MZ" header's word at 0x3C gives the
// offset of the "PE\0\0" signature, and the 16-bit machine field follows it.
//
//   MZ ... [0x3C] = 0x80 ... [0x80] "PE\0\0" 4C 01  -> ImageMachine::I386
//   same with 64 86 after the signature              -> ImageMachine::Amd64
//   same with 64 AA (ARM64)                          -> ImageMachine::Other
//   a text file, a truncated header, no "PE\0\0"     -> ImageMachine::NotAnImage
//
// Used to explain why a library could not be loaded: a 64-bit program cannot
// load a 32-bit library, nor the reverse.
#pragma once

#include <cstddef>
#include <cstdint>

enum class ImageMachine {
    NotAnImage, // no valid MZ and PE signatures within the bytes given
    I386,       // 32-bit x86 (machine 0x014C)
    Amd64,      // 64-bit x86 (machine 0x8664)
    Other,      // a PE image for any other processor
};

// How many leading bytes of a file ReadImageMachine needs at most for every
// image a linker writes (the signature lies within the first few hundred).
constexpr size_t kImageHeadBytes = 4096;

// The machine of the image whose first `size` bytes are `bytes`.
ImageMachine ReadImageMachine(const uint8_t* bytes, size_t size);

// The machine this program itself was built for.
constexpr ImageMachine OwnImageMachine() {
    return sizeof(void*) == 8 ? ImageMachine::Amd64 : ImageMachine::I386;
}
