// Little-endian fields in byte images, as every record and block that crosses
// the library boundary stores them (and big-endian for the one field that is
// not: the arbitration field of an extended frame).
//
//   GetU16LE({0x34, 0x12})             -> 0x1234
//   GetU32LE({0x78, 0x56, 0x34, 0x12}) -> 0x12345678
//   PutU32LE(bytes, 0x123)             -> bytes 23 01 00 00
//   GetU32BE({0x12, 0x34, 0x56, 0x78}) -> 0x12345678
//
// Callers pass a pointer to at least 2 or 4 valid bytes; for reads that must
// stay inside a bounded run, use ByteCursor.
#pragma once

#include <cstdint>

inline uint16_t GetU16LE(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline uint32_t GetU32LE(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

inline uint32_t GetU32BE(const uint8_t* bytes) {
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

inline void PutU16LE(uint8_t* bytes, uint16_t value) {
    bytes[0] = static_cast<uint8_t>(value & 0xFFu);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

inline void PutU32LE(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

inline void PutU32BE(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}
