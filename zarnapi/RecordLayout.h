// Compile-time checks of a record's field table: every byte image that
// crosses the library boundary lists its fields in offset order, and the
// header that defines it asserts the table in every build, 32-bit and 64-bit.
//
//   constexpr RecordField kFields[] = {{0, 1}, {1, 4}, {5, 1}};
//   FieldsInsideRecord(kFields, 6)  -> true (6 bytes: every field ends by byte 6)
//   FieldsDoNotOverlap(kFields)     -> true ({0,1} {1,4} {4,1} would not)
//   LastFieldEndsRecord(kFields, 6) -> true (7 would leave a byte after the last)
#pragma once

#include <cstddef>

struct RecordField {
    size_t offset;
    size_t size;
};

template <size_t N>
constexpr bool FieldsInsideRecord(const RecordField (&fields)[N], size_t recordSize) {
    for (size_t i = 0; i < N; ++i) {
        if (fields[i].size == 0 || fields[i].offset > recordSize ||
            fields[i].size > recordSize - fields[i].offset)
            return false;
    }
    return true;
}

// In offset order, each field starting at or after the end of the one before.
template <size_t N> constexpr bool FieldsDoNotOverlap(const RecordField (&fields)[N]) {
    for (size_t i = 1; i < N; ++i) {
        if (fields[i].offset < fields[i - 1].offset + fields[i - 1].size)
            return false;
    }
    return true;
}

template <size_t N>
constexpr bool LastFieldEndsRecord(const RecordField (&fields)[N], size_t recordSize) {
    return fields[N - 1].offset + fields[N - 1].size == recordSize;
}

// A record type holding only bytes: arrays of it and copies of it have no
// padding, so its size is its byte image's size in every build.
template <typename Record, size_t Size> constexpr bool IsByteImage() {
    return sizeof(Record) == Size && alignof(Record) == 1;
}
