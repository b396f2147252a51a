// Reads little-endian fields one after the other from a bounded run of bytes.
// The failure flag is sticky: once a read would pass the end, that read and
// every later one returns zeros and touches no byte, so a caller can read a
// whole layout and check Failed() once at the end.
//
//   bytes {0x34, 0x12, 0x07}: ReadU16() -> 0x1234, ReadU8() -> 0x07, Failed() -> false
//   bytes {0x34}:             ReadU16() -> 0, Failed() -> true, ReadU8() -> 0 (stays failed)
#pragma once

#include <cstddef>
#include <cstdint>

class ByteCursor {
  public:
    ByteCursor(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    void Skip(size_t count);
    // Copies count bytes; on failure fills the destination with zeros instead.
    void ReadBytes(uint8_t* destination, size_t count);

    bool Failed() const { return m_failed; }
    // Bytes read or skipped so far.
    size_t Offset() const { return m_position; }
    // Bytes left to read; 0 once failed.
    size_t Remaining() const { return m_failed ? 0 : m_size - m_position; }

  private:
    // True when count more bytes lie within the run; otherwise sets the flag.
    bool Claim(size_t count);

    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
    bool m_failed = false;
};
