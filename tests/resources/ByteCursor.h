// A forward reader over a block of resource bytes, little-endian.
//
// The first read that would pass the end sets a sticky failure flag; from then
// on every read returns 0 or an empty string and nothing outside the block is
// touched, so a parser can read a whole structure and check Ok() once.
//
//   bytes 34 12 78 56  -> U16() = 0x1234, U16() = 0x5678, U8() = 0, Ok() = false
//   bytes 41 00 42 00 00 00 -> WideString() = "AB"
//   bytes FF FF 80 00 -> NameOrOrdinal() = "#128"; bytes 00 00 -> ""
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ByteCursor {
  public:
    ByteCursor(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Ok() const { return m_ok; }
    std::size_t Offset() const { return m_offset; }
    std::size_t Remaining() const { return m_ok ? m_size - m_offset : 0; }

    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }

    // Skips `count` bytes.
    void Skip(std::size_t count);
    // Moves on to the next offset that is a multiple of 4 (dialog items start there).
    void AlignTo4();

    // A zero-terminated UTF-16 string, narrowed to 8 bits ('?' for characters
    // outside 7-bit ASCII).
    std::string WideString();
    // A template name field: 0x0000 -> "", 0xFFFF n -> "#n", else a string.
    std::string NameOrOrdinal();

  private:
    bool Take(std::size_t count);

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
    bool m_ok = true;
};
