// ISO-TP (ISO 15765-2) frames of classic CAN with normal addressing: the first
// byte's protocol control information tells the kind, the rest is payload.
//
//   02 10 03            single frame, 2 bytes: 10 03
//   10 14 62 F1 90 ..   first frame of a 20-byte message, its first 6 bytes
//   21 ..               consecutive frame, sequence number 1
//   30 00 0A            flow control: continue, no block limit, STmin 10 ms
//
// Frames are read with any padding or none; they are written padded to 8
// bytes with the padding byte, or as short as they can be without one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/CanFrame.h"

namespace zarnsim::diag {

// The longest message a 12-bit first-frame length can announce.
constexpr size_t kMaxIsoTpMessage = 4095;
// The message bytes each kind of frame carries at most.
constexpr size_t kSinglePayload = 7;
constexpr size_t kFirstFramePayload = 6;
constexpr size_t kConsecutivePayload = 7;

enum class IsoTpKind : uint8_t { Single, First, Consecutive, FlowControl };

enum class FlowStatus : uint8_t { ContinueToSend = 0, Wait = 1, Overflow = 2 };

// What one frame says; `payload` points into the frame read.
struct IsoTpPdu {
    IsoTpKind kind = IsoTpKind::Single;
    // Single frame: the message's length; first frame: the whole message's
    // length (beyond kMaxIsoTpMessage only through the 32-bit escape).
    uint32_t messageLength = 0;
    uint8_t sequence = 0; // consecutive frame: 0 to 15
    FlowStatus status = FlowStatus::ContinueToSend;
    uint8_t blockSize = 0; // flow control: frames before the next one, 0 no limit
    uint8_t stMinByte = 0; // flow control: the separation time as sent
    const uint8_t* payload = nullptr;
    size_t payloadSize = 0; // bytes of the message in this frame (padding included for CF)
};

// The frame's meaning, or nothing when it is no valid ISO-TP frame of
// classic CAN (a remote frame, an empty one, a single frame of 0 or more
// than 7 bytes, a first frame shorter than 8 bytes or announcing fewer than
// 8, an unknown flow status or kind).
//   {02 10 03}             -> Single, length 2, payload 10 03
//   {02 10 03 CC CC CC CC CC} -> the same
//   {10 03 ...}            -> nothing (3 bytes fit a single frame)
//   {10 00 00 01 00 00 ..} -> First, length 65536 (escape)
//   {33 00 00}             -> nothing (flow status 3)
std::optional<IsoTpPdu> ReadIsoTpFrame(const CanFrame& frame);

// The separation time a flow control asks for:
//   0x00-0x7F -> that many ms; 0xF1-0xF9 -> 100-900 us; any other -> 127 ms
uint64_t SeparationTimeNs(uint8_t stMinByte);

// Frames as a sender writes them, on identifier `id`; padding, when given,
// fills the frame to 8 bytes.
//   SingleFrame(0x7E8, {7E 00}, 0xCC) -> 7E8 [8] 02 7E 00 CC CC CC CC CC
//   SingleFrame(0x7E8, {7E 00}, none) -> 7E8 [3] 02 7E 00
CanFrame SingleFrame(uint32_t id, const uint8_t* payload, size_t size,
                     std::optional<uint8_t> padding);
// The first 6 bytes of a message of `size` bytes (8 to 4095).
CanFrame FirstFrame(uint32_t id, const uint8_t* payload, size_t size);
// Up to 7 bytes from `payload`, sequence number sn (taken modulo 16).
CanFrame ConsecutiveFrame(uint32_t id, uint8_t sn, const uint8_t* payload, size_t size,
                          std::optional<uint8_t> padding);
CanFrame FlowControlFrame(uint32_t id, FlowStatus status, uint8_t blockSize, uint8_t stMinByte,
                          std::optional<uint8_t> padding);

} // namespace zarnsim::diag
