// One CAN frame as every part of the program sees it: the candump log, the
// records of the online data and the simulated bus.
//
//   standard 0x10A with data 01 AB 7F -> {0x10A, Standard, 3, {0x01, 0xAB, 0x7F}}
//   extended 0x18FEF100, remote, asking for 4 bytes -> {0x18FEF100, Extended, 4, {}, true}
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum class IdentifierFormat : uint8_t { Standard, Extended };

// The largest identifiers of either format.
constexpr uint32_t kMaxStdIdentifier = 0x7FF;
constexpr uint32_t kMaxExtendedIdentifier = 0x1FFFFFFF;

// A classic CAN frame carries at most this many data bytes.
constexpr size_t kMaxCanDataBytes = 8;

struct CanFrame {
    uint32_t id = 0; // 11 bits (standard) or 29 bits (extended)
    IdentifierFormat format = IdentifierFormat::Standard;
    uint8_t length = 0; // data length code, 0 to 8
    std::array<uint8_t, kMaxCanDataBytes> data{};
    bool remote = false; // a request for the frame: length as asked for, no data
};

// The same frame on the bus: identifier, format, remote flag, length and the
// data bytes within the length. Bytes past the length are not sent and do
// not count, so a frame read back from a record or a log line, whose unused
// bytes may hold anything, equals the frame that was written.
//
//   {0x10A, Standard, 1, {0x01, 0xFF}} == {0x10A, Standard, 1, {0x01, 0x00}} -> true
//   {0x10A, Standard, 1, {0x01}}       == {0x10A, Extended, 1, {0x01}}       -> false
constexpr bool operator==(const CanFrame& a, const CanFrame& b) {
    if (a.id != b.id || a.format != b.format || a.remote != b.remote || a.length != b.length)
        return false;
    const size_t count = a.length < kMaxCanDataBytes ? a.length : kMaxCanDataBytes;
    for (size_t i = 0; i < count; ++i) {
        if (a.data[i] != b.data[i])
            return false;
    }
    return true;
}
constexpr bool operator!=(const CanFrame& a, const CanFrame& b) {
    return !(a == b);
}

// The identifier without the bits beyond its format's width (11 or 29).
constexpr uint32_t MaskedIdentifier(IdentifierFormat format, uint32_t identifier) {
    return identifier &
           (format == IdentifierFormat::Extended ? kMaxExtendedIdentifier : kMaxStdIdentifier);
}
