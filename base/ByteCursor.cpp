/*
 * Bounds-checked reads and skips. Each one calls Claim first, which sets the sticky failure flag
 * when the run is too short.
 */
#include "base/ByteCursor.h"

#include <cstring>

#include "base/ByteOrder.h"

bool ByteCursor::Claim(size_t count) {
    // Compares against the bytes left instead of adding count to the position, so a huge count
    // cannot wrap around and pass the check.
    if (m_failed || count > m_size - m_position) {
        m_failed = true;
        return false;
    }
    return true;
}

uint8_t ByteCursor::ReadU8() {
    if (!Claim(1)) {
        return 0;
    }
    return m_data[m_position++];
}

uint16_t ByteCursor::ReadU16() {
    if (!Claim(2)) {
        return 0;
    }
    const uint16_t value = GetU16LE(m_data + m_position);
    m_position += 2;
    return value;
}

uint32_t ByteCursor::ReadU32() {
    if (!Claim(4)) {
        return 0;
    }
    const uint32_t value = GetU32LE(m_data + m_position);
    m_position += 4;
    return value;
}

void ByteCursor::Skip(size_t count) {
    // On failure the position stays where it was.
    if (Claim(count)) {
        m_position += count;
    }
}

void ByteCursor::ReadBytes(uint8_t* destination, size_t count) {
    if (!Claim(count)) {
        // The destination must hold count bytes even on failure, because all of them are zeroed.
        std::memset(destination, 0, count);
        return;
    }
    std::memcpy(destination, m_data + m_position, count);
    m_position += count;
}
