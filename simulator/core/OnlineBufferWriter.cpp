/*
 * Packs the online-data buffer as back-to-back blocks, each starting with its own length byte, the
 * block type and a kind. Begin must come first in every fetch because it zeroes the whole array.
 * Each Add method then reserves its block through StartBlock and writes only the fields it owns,
 * so every byte it skips stays zero.
 */
#include "simulator/core/OnlineBufferWriter.h"

#include <algorithm>
#include <cstring>

#include "simulator/core/RecordEncoding.h"

namespace zarnsim {

void OnlineBufferWriter::Begin() {
    m_bytes.fill(0);
    m_size = 0;
    m_blocks = 0;
}

// A block that would pass the one-byte length or the array's end is refused with nullptr, and
// neither the size nor the block count moves. The caller's block is then left out whole.
uint8_t* OnlineBufferWriter::StartBlock(size_t size, uint8_t kind) {
    if (size > 255 || m_size + size > m_bytes.size()) {
        return nullptr;
    }
    uint8_t* block = &m_bytes[m_size];
    block[0] = static_cast<uint8_t>(size);
    block[1] = kBlockType;
    block[2] = kind;
    m_size += size;
    ++m_blocks;
    return block;
}

void OnlineBufferWriter::AddLastFrame(uint16_t frameCounter, const FrameRecord& frame) {
    uint8_t* block = StartBlock(kLastFrameBlockSize, kKindLastFrame);
    if (block == nullptr) {
        return;
    }
    block[5] = static_cast<uint8_t>(frameCounter & 0xFFu);
    block[6] = static_cast<uint8_t>(frameCounter >> 8);
    // Offset 15 plus the 18-byte frame record ends exactly at the 33-byte block size; bytes 3, 4
    // and 7 to 14 keep Begin's zeros.
    std::memcpy(block + 15, frame.bytes, sizeof(frame.bytes));
}

void OnlineBufferWriter::AddObservedUpdates(uint8_t kind, const ObservedUpdateRecord* records,
                                            size_t count) {
    // Cutting the count first keeps 5 + 14 * count at most 243, so StartBlock refuses only for
    // lack of room.
    count = std::min(count, kMaxUpdatesPerBlock);
    uint8_t* block = StartBlock(5 + 14 * count, kind);
    if (block == nullptr) {
        return;
    }
    block[4] = static_cast<uint8_t>(count);
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(block + 5 + 14 * i, records[i].bytes, sizeof(records[i].bytes));
    }
}

void OnlineBufferWriter::AddTrace(const TraceChunk& chunk) {
    const size_t count = std::min(chunk.count, kMaxTracePerBlock);
    const bool buffered = chunk.mode == TraceDelivery::Buffered;
    uint8_t* block = StartBlock(7 + 18 * count, buffered ? kKindTraceBuffered : kKindTraceDirect);
    if (block == nullptr) {
        return;
    }
    if (buffered) {
        block[3] = static_cast<uint8_t>((chunk.firstPart ? kPartFirst : 0) |
                                        (chunk.lastPart ? kPartLast : 0));
    }
    block[5] = static_cast<uint8_t>(count & 0xFFu);
    block[6] = static_cast<uint8_t>(count >> 8);
    for (size_t i = 0; i < count; ++i) {
        const FrameRecord record = EncodeFrameRecord(chunk.frames[i]);
        std::memcpy(block + 7 + 18 * i, record.bytes, sizeof(record.bytes));
    }
}

} // namespace zarnsim
