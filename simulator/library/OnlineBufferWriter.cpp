#include "simulator/library/OnlineBufferWriter.h"

#include <algorithm>
#include <cstring>

#include "simulator/library/RecordEncoding.h"
#include "base/ByteOrder.h"

namespace zarnsim {

using namespace online_data;

void OnlineBufferWriter::Begin() {
    m_bytes.fill(0);
    m_size = 0;
    m_blocks = 0;
}

uint8_t* OnlineBufferWriter::StartBlock(size_t size, uint8_t kind) {
    if (size > kMaxBlockSize || m_size + size > m_bytes.size()) {
        return nullptr;
    }
    uint8_t* block = &m_bytes[m_size];
    block[kLengthOffset] = static_cast<uint8_t>(size);
    block[kTypeOffset] = kBlockType;
    block[kKindOffset] = kind;
    m_size += size;
    ++m_blocks;
    return block;
}

void OnlineBufferWriter::AddLastFrame(uint16_t frameCounter, const FrameRecord& frame) {
    uint8_t* block = StartBlock(kLastFrameBlockSize, kLastFrameKind);
    if (block == nullptr) {
        return;
    }
    PutU16LE(block + kFrameCounterOffset, frameCounter);
    std::memcpy(block + kLastFrameOffset, frame.bytes, sizeof(frame.bytes));
}

void OnlineBufferWriter::AddObservedUpdates(uint8_t kind, const ObservedUpdateRecord* records,
                                            size_t count) {
    count = std::min(count, kMaxObservedUpdates);
    uint8_t* block = StartBlock(ObservedBlockSize(count), kind);
    if (block == nullptr) {
        return;
    }
    block[kUpdateCountOffset] = static_cast<uint8_t>(count);
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(block + kUpdatesOffset + sizeof(ObservedUpdateRecord) * i, records[i].bytes,
                    sizeof(records[i].bytes));
    }
}

void OnlineBufferWriter::AddTrace(const TraceChunk& chunk) {
    const size_t count = std::min(chunk.count, kMaxTraceFrames);
    const bool buffered = chunk.mode == TraceDelivery::Buffered;
    uint8_t* block =
        StartBlock(TraceBlockSize(count), buffered ? kBufferedTraceKind : kDirectTraceKind);
    if (block == nullptr) {
        return;
    }
    if (buffered) {
        block[kPartFlagsOffset] = static_cast<uint8_t>((chunk.firstPart ? kFirstPartFlag : 0) |
                                                       (chunk.lastPart ? kLastPartFlag : 0));
    }
    PutU16LE(block + kTraceCountOffset, static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const FrameRecord record = EncodeFrameRecord(chunk.frames[i]);
        std::memcpy(block + kTraceFramesOffset + sizeof(FrameRecord) * i, record.bytes,
                    sizeof(record.bytes));
    }
}

} // namespace zarnsim
