// Reads the fields of resource data (dialog templates, icon headers, string
// tables): the little-endian reads of ByteCursor, with its sticky failure
// flag, plus the UTF-16 strings, name-or-ordinal fields and 4-byte alignment
// that resources use.
//
//   bytes 34 12 78 56  -> ReadU16() = 0x1234, ReadU16() = 0x5678, ReadU8() = 0, Failed()
//   bytes 41 00 42 00 00 00 -> WideString() = "AB"
//   bytes FF FF 80 00 -> NameOrOrdinal() = "#128"; bytes 00 00 -> ""
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/ByteCursor.h"

class ResourceCursor : public ByteCursor {
  public:
    using ByteCursor::ByteCursor;

    std::int16_t ReadI16() { return static_cast<std::int16_t>(ReadU16()); }

    // Moves on to the next offset that is a multiple of 4 (dialog items start there).
    void AlignTo4();

    // A zero-terminated UTF-16 string, narrowed to 8 bits ('?' for characters
    // outside 7-bit ASCII); empty once the cursor has failed.
    std::string WideString();
    // A template name field: 0x0000 -> "", 0xFFFF n -> "#n", else a string.
    std::string NameOrOrdinal();
};
