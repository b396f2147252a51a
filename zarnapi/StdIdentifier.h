// The 16-bit word in which a standard (11-bit) CAN identifier travels to and
// from the interface library: bits 0-7 hold identifier bits 10-3, bits 13-15
// hold identifier bits 2-0, bits 8-12 are 0. Stored low byte first, the word's
// two bytes are bytes 2 and 3 of a frame record's arbitration field.
//
//   EncodeStdIdentifier(0x10A)  -> 0x4021 (bytes 0x21, 0x40)
//   EncodeStdIdentifier(0x7FF)  -> 0xE0FF
//   EncodeStdIdentifier(0x1234) -> 0x8046 (bits above bit 10 are dropped: the word of 0x234)
//   DecodeStdIdentifier(0x21, 0x40) -> 0x10A
//   DecodeStdIdentifier(0x21, 0x5F) -> 0x10A (the low five bits of byte 3 are not part of it)
#pragma once

#include <cstdint>

// identifier (any 32-bit value, low 11 bits used) -> word, 0 to 0xE0FF.
uint32_t EncodeStdIdentifier(uint32_t identifier);

// Bytes 2 and 3 of a frame record -> identifier, 0 to 0x7FF.
uint32_t DecodeStdIdentifier(uint8_t byte2, uint8_t byte3);
