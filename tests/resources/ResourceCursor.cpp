#include "ResourceCursor.h"

void ResourceCursor::AlignTo4() {
    Skip((4 - Offset() % 4) % 4);
}

std::string ResourceCursor::WideString() {
    std::string text;
    for (;;) {
        const std::uint16_t unit = ReadU16();
        if (Failed())
            return std::string();
        if (unit == 0)
            return text;
        text += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
}

std::string ResourceCursor::NameOrOrdinal() {
    const std::uint16_t first = ReadU16();
    if (Failed() || first == 0)
        return std::string();
    if (first == 0xFFFF) {
        const std::uint16_t ordinal = ReadU16();
        return Failed() ? std::string() : "#" + std::to_string(ordinal);
    }
    std::string text(1, first < 0x80 ? static_cast<char>(first) : '?');
    const std::string rest = WideString();
    return Failed() ? std::string() : text + rest;
}
