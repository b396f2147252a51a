// Input: two bytes of block count (little-endian), then the buffer. The buffer
// is copied to a heap block of exactly its size, so AddressSanitizer reports
// any read past it. Every record read is turned into its row texts, as the
// demo does.
#include "monitor/OnlineDataReader.h"
#include "monitor/RowText.h"
#include "base/ByteOrder.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using namespace online_data;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void CheckTexts(const FrameRecord& record) {
    const FrameRowTexts texts = MakeFrameRowTexts(record);
    Check(texts.time.size() == 12);
    Check(texts.identifier.size() == 3);
    Check(texts.data.size() == 4 * DataByteCountOf(record));
}

void CheckTexts(const ObservedUpdateRecord& record) {
    const ObservedRowTexts texts = MakeObservedRowTexts(record);
    Check(texts.time.size() == 12);
    Check(texts.data.size() <= 4 * kDataFieldSize);
}

void CheckUpdates(const ObservedUpdateBlock& block) {
    Check(block.recordsRead <= kMaxObservedUpdates);
    Check(block.countOverLimit == (block.recordCount > kMaxObservedUpdates));
    for (size_t i = 0; i < block.recordsRead; ++i) {
        CheckTexts(block.records[i]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint16_t blockCount = GetU16LE(data);
    const size_t bufferSize = size - 2;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[bufferSize]);
    if (bufferSize != 0) {
        std::memcpy(buffer.get(), data + 2, bufferSize);
    }

    const OnlineData online = ReadOnlineData(buffer.get(), bufferSize, blockCount);

    Check(online.blocksTaken <= 4 && online.blocksTaken <= blockCount);
    if (online.lastFrame) {
        CheckTexts(online.lastFrame->frame);
    }
    if (online.observedKind1) {
        CheckUpdates(*online.observedKind1);
    }
    if (online.observedKind2) {
        CheckUpdates(*online.observedKind2);
    }
    if (online.trace) {
        Check(online.trace->recordsRead <= kMaxTraceFrames);
        Check(online.end == ReadEnd::AfterTrace);
        for (size_t i = 0; i < online.trace->recordsRead; ++i) {
            CheckTexts(online.trace->records[i]);
        }
    }
    return 0;
}
