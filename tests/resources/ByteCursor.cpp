/*
 * Implements the bounds-checked little-endian reads. Every read goes through Take, which moves the
 * offset on only when the bytes fit and otherwise clears m_ok for good. The readers then return 0
 * or an empty string.
 */
#include "ByteCursor.h"

bool ByteCursor::Take(std::size_t count) {
    // Compares against the bytes left rather than adding count to the offset, so a huge count
    // cannot wrap around; size 4, offset 3, count 2: 2 > 1, so it fails.
    if (!m_ok || count > m_size - m_offset) {
        m_ok = false;
        return false;
    }
    m_offset += count;
    return true;
}

std::uint8_t ByteCursor::U8() {
    if (!Take(1))
        return 0;
    return m_data[m_offset - 1];
}

std::uint16_t ByteCursor::U16() {
    if (!Take(2))
        return 0;
    const std::uint8_t* p = m_data + m_offset - 2;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ByteCursor::U32() {
    if (!Take(4))
        return 0;
    const std::uint8_t* p = m_data + m_offset - 4;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void ByteCursor::Skip(std::size_t count) {
    Take(count);
}

void ByteCursor::AlignTo4() {
    // Offset 5: (4 - 1) % 4 = 3 moves to 8; offset 8: (4 - 0) % 4 = 0, and the outer % keeps an
    // aligned offset where it is.
    Take((4 - m_offset % 4) % 4);
}

std::string ByteCursor::WideString() {
    std::string text;
    for (;;) {
        const std::uint16_t unit = U16();
        // A string cut off by the end of the block yields "", not the characters read before it.
        if (!m_ok)
            return std::string();
        if (unit == 0)
            return text;
        text += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
}

std::string ByteCursor::NameOrOrdinal() {
    const std::uint16_t first = U16();
    if (!m_ok || first == 0)
        return std::string();
    if (first == 0xFFFF) {
        const std::uint16_t ordinal = U16();
        return m_ok ? "#" + std::to_string(ordinal) : std::string();
    }
    std::string text(1, first < 0x80 ? static_cast<char>(first) : '?');
    const std::string rest = WideString();
    return m_ok ? text + rest : std::string();
}
