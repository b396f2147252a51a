// Bytes and frames of the diagnostic tests written as text, so that a table
// of cases reads like a trace: Bytes("22 F1 90") -> {0x22, 0xF1, 0x90}, and
// ByteText({0x62, 0xF1}) -> "62 F1" for failure messages; FramesOn picks a
// stand-in wire's frames by identifier.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/CanFrame.h"
#include "base/HexText.h"

namespace zarnsim {

// Pairs of hex digits separated by spaces; anything else is a test's typo.
inline std::vector<uint8_t> Bytes(std::string_view text) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        bytes.push_back(HexByteValue(text[i], text[i + 1]).value());
        i += 2;
    }
    return bytes;
}

inline std::string ByteText(const uint8_t* bytes, size_t size) {
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        if (i != 0) {
            text += ' ';
        }
        AppendHexByte(text, bytes[i]);
    }
    return text;
}

inline std::string ByteText(const std::vector<uint8_t>& bytes) {
    return ByteText(bytes.data(), bytes.size());
}

// The frame's data as text: "02 7E 00 CC CC CC CC CC".
inline std::string FrameText(const CanFrame& frame) {
    return ByteText(frame.data.data(), frame.length);
}

// A standard frame with the data written as text.
inline CanFrame DataFrame(uint32_t id, std::string_view data) {
    CanFrame frame;
    frame.id = id;
    const std::vector<uint8_t> bytes = Bytes(data);
    frame.length = static_cast<uint8_t>(bytes.size());
    for (size_t i = 0; i < bytes.size() && i < kMaxCanDataBytes; ++i) {
        frame.data[i] = bytes[i];
    }
    return frame;
}

// The frames of a stand-in wire's record that carry the identifier, in order.
template <typename WireFrame>
std::vector<WireFrame> FramesOn(const std::vector<WireFrame>& frames, uint32_t id) {
    std::vector<WireFrame> picked;
    for (const WireFrame& f : frames) {
        if (f.frame.id == id) {
            picked.push_back(f);
        }
    }
    return picked;
}

} // namespace zarnsim
