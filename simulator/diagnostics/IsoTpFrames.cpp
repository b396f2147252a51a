/*
 * Reads and writes classic-CAN ISO-TP frames on standard identifiers. ReadIsoTpFrame decodes the
 * high nibble of the first byte into an IsoTpPdu whose payload points into the frame's own data,
 * so the frame must outlive it. The builders set the protocol control bytes, then hand the payload
 * to Fill, which copies it and either pads the frame to 8 bytes or ends it right after the
 * payload.
 */
#include "simulator/diagnostics/IsoTpFrames.h"

#include <algorithm>

#include "base/ByteOrder.h"
#include "simulator/diagnostics/DiagnosticTime.h"

namespace zarnsim::diag {

namespace {

constexpr uint64_t kNsPerUs = 1000;
constexpr uint64_t kLongestSeparationMs = 127;

// Every frame built here has a standard identifier; Fill sets the length later.
CanFrame Frame(uint32_t id) {
    CanFrame frame;
    frame.id = id;
    frame.format = IdentifierFormat::Standard;
    return frame;
}

// Appends the bytes and pads to 8 when a padding byte is given.
void Fill(CanFrame& frame, size_t at, const uint8_t* bytes, size_t size,
          std::optional<uint8_t> padding) {
    // With padding the length is always 8; without it the length is at + size, e.g. 3 for a flow
    // control frame.
    std::copy(bytes, bytes + size, frame.data.begin() + static_cast<std::ptrdiff_t>(at));
    size_t length = at + size;
    if (padding) {
        std::fill(frame.data.begin() + static_cast<std::ptrdiff_t>(length), frame.data.end(),
                  *padding);
        length = kMaxCanDataBytes;
    }
    frame.length = static_cast<uint8_t>(length);
}

} // namespace

std::optional<IsoTpPdu> ReadIsoTpFrame(const CanFrame& frame) {
    // A data length above 8 is refused, along with remote and empty frames.
    if (frame.remote || frame.length == 0 || frame.length > kMaxCanDataBytes) {
        return std::nullopt;
    }
    const uint8_t* data = frame.data.data();
    const size_t length = frame.length;
    IsoTpPdu pdu;
    switch (data[0] >> 4) {
    case 0x0: { // single frame; length 0 is CAN FD's escape, not classic CAN's
        const uint8_t size = data[0] & 0x0F;
        // {02 10 03} passes, since length 3 is at least 1 + 2; {05 10 03} needs 6 bytes and is
        // refused.
        if (size == 0 || size > kSinglePayload || length < 1u + size) {
            return std::nullopt;
        }
        pdu.kind = IsoTpKind::Single;
        pdu.messageLength = size;
        pdu.payload = data + 1;
        pdu.payloadSize = size;
        return pdu;
    }
    case 0x1: { // first frame: always a full frame
        // A first frame carries 6 payload bytes after 2 header bytes, so it must be exactly 8
        // bytes long.
        if (length != kMaxCanDataBytes) {
            return std::nullopt;
        }
        pdu.kind = IsoTpKind::First;
        // The 12-bit length comes from byte 0's low nibble and byte 1: 10 14 gives 0x014 = 20.
        const uint32_t size = static_cast<uint32_t>(((data[0] & 0x0F) << 8) | data[1]);
        if (size != 0) {
            // Lengths 1 to 7 are refused here.
            if (size <= kSinglePayload) {
                return std::nullopt; // a single frame's length
            }
            pdu.messageLength = size;
            pdu.payload = data + 2;
            pdu.payloadSize = kFirstFramePayload;
            return pdu;
        }
        // The escape: a 32-bit length, meant for messages beyond 4095 bytes.
        const uint32_t escaped = GetU32BE(data + 2);
        // An escaped length of 4095 or less is refused; the payload is then the 2 bytes after the
        // 6-byte header.
        if (escaped <= kMaxIsoTpMessage) {
            return std::nullopt;
        }
        pdu.messageLength = escaped;
        pdu.payload = data + 6;
        pdu.payloadSize = 2;
        return pdu;
    }
    case 0x2:
        pdu.kind = IsoTpKind::Consecutive;
        pdu.sequence = data[0] & 0x0F;
        pdu.payload = data + 1;
        // The size includes any padding; the receiver trims it to what it still expects.
        pdu.payloadSize = length - 1;
        return pdu;
    case 0x3: {
        const uint8_t status = data[0] & 0x0F;
        // A flow control needs its 3 bytes; status nibbles 3 to 15 are refused.
        if (length < 3 || status > static_cast<uint8_t>(FlowStatus::Overflow)) {
            return std::nullopt;
        }
        pdu.kind = IsoTpKind::FlowControl;
        pdu.status = static_cast<FlowStatus>(status);
        pdu.blockSize = data[1];
        pdu.stMinByte = data[2];
        return pdu;
    }
    default:
        return std::nullopt;
    }
}

// Example: 0x0A gives 10 ms; 0xF3 gives 300 us, which is 300000 ns.
uint64_t SeparationTimeNs(uint8_t stMinByte) {
    if (stMinByte <= kLongestSeparationMs) {
        return stMinByte * kNsPerMs;
    }
    if (stMinByte >= 0xF1 && stMinByte <= 0xF9) {
        return (stMinByte - 0xF0u) * 100u * kNsPerUs;
    }
    // Covers 0x80 to 0xF0 and 0xFA to 0xFF.
    return kLongestSeparationMs * kNsPerMs; // reserved values: the longest time
}

CanFrame SingleFrame(uint32_t id, const uint8_t* payload, size_t size,
                     std::optional<uint8_t> padding) {
    CanFrame frame = Frame(id);
    // Only size's low 4 bits go into the header.
    frame.data[0] = static_cast<uint8_t>(size & 0x0F);
    Fill(frame, 1, payload, std::min(size, kSinglePayload), padding);
    return frame;
}

CanFrame FirstFrame(uint32_t id, const uint8_t* payload, size_t size) {
    CanFrame frame = Frame(id);
    // The high nibble of the 12-bit length goes into the header: size 20 gives 10 14.
    frame.data[0] = static_cast<uint8_t>(0x10 | ((size >> 8) & 0x0F));
    frame.data[1] = static_cast<uint8_t>(size & 0xFF);
    // Never padded: 2 header bytes and 6 payload bytes already make 8.
    Fill(frame, 2, payload, kFirstFramePayload, std::nullopt);
    return frame;
}

CanFrame ConsecutiveFrame(uint32_t id, uint8_t sn, const uint8_t* payload, size_t size,
                          std::optional<uint8_t> padding) {
    CanFrame frame = Frame(id);
    // The sequence number is taken modulo 16: sn 16 is written as 20.
    frame.data[0] = static_cast<uint8_t>(0x20 | (sn & 0x0F));
    Fill(frame, 1, payload, std::min(size, kConsecutivePayload), padding);
    return frame;
}

CanFrame FlowControlFrame(uint32_t id, FlowStatus status, uint8_t blockSize, uint8_t stMinByte,
                          std::optional<uint8_t> padding) {
    CanFrame frame = Frame(id);
    frame.data[0] = static_cast<uint8_t>(0x30 | static_cast<uint8_t>(status));
    frame.data[1] = blockSize;
    frame.data[2] = stMinByte;
    // With no payload the frame is padded to 8 bytes, or stays 3 bytes long.
    Fill(frame, 3, nullptr, 0, padding);
    return frame;
}

} // namespace zarnsim::diag
