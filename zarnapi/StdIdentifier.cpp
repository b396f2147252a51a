/*
 * Converts standard identifiers to and from the library's two-byte layout.
 */
#include "zarnapi/StdIdentifier.h"

uint32_t EncodeStdIdentifier(uint32_t identifier) {
    const uint32_t highBits = (identifier >> 3) & 0xFFu; // identifier bits 10-3 -> word bits 0-7
    const uint32_t lowBits = (identifier & 7u) << 13;    // identifier bits 2-0 -> word bits 13-15
    return highBits | lowBits;
}

uint32_t DecodeStdIdentifier(uint8_t byte2, uint8_t byte3) {
    // For bytes 0x21, 0x40: 0x40 >> 5 = 2, 0x21 << 3 = 0x108, so 0x10A.
    return (static_cast<uint32_t>(byte3) >> 5) | (static_cast<uint32_t>(byte2) << 3);
}
