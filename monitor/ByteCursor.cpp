#include "monitor/ByteCursor.h"

#include <cstring>

bool ByteCursor::Claim(size_t count) {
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
    const auto low = static_cast<uint16_t>(m_data[m_position]);
    const auto high = static_cast<uint16_t>(m_data[m_position + 1]);
    m_position += 2;
    return static_cast<uint16_t>(low | (high << 8));
}

void ByteCursor::Skip(size_t count) {
    if (Claim(count)) {
        m_position += count;
    }
}

void ByteCursor::ReadBytes(uint8_t* destination, size_t count) {
    if (!Claim(count)) {
        std::memset(destination, 0, count);
        return;
    }
    std::memcpy(destination, m_data + m_position, count);
    m_position += count;
}
