#include "monitor/OnlineDataReader.h"

#include "base/ByteCursor.h"

namespace {

using namespace online_data;

// Moves the cursor on to a field's offset in its block.
void SkipTo(ByteCursor& block, size_t offset) {
    block.Skip(offset - block.Offset());
}

// Walks the blocks of one buffer. Stopping is sticky: once the reading has
// ended, AtBlock() stays false and the end says why.
class BlockWalk {
  public:
    BlockWalk(const uint8_t* start, size_t size, uint16_t blockCount)
        : m_start(start), m_size(size), m_remaining(blockCount) {
        m_data.blocksTaken = 0;
        m_data.end = ReadEnd::NoBlockLeft;
    }

    // True while there is a current block whose header can be looked at.
    bool AtBlock() {
        if (m_stopped) {
            return false;
        }
        if (m_remaining == 0) {
            return Stop(ReadEnd::NoBlockLeft);
        }
        ByteCursor rest(BlockStart(), Available());
        m_length = rest.ReadU8();
        if (rest.Failed()) {
            return Stop(ReadEnd::PastEnd);
        }
        ByteCursor header = CurrentBlock();
        SkipTo(header, kTypeOffset);
        m_type = header.ReadU8();
        m_kind = header.ReadU8();
        if (header.Failed()) {
            return StopMalformed(); // no room for length, type and kind
        }
        return true;
    }

    bool CurrentIs(uint8_t kind) const { return m_type == kBlockType && m_kind == kind; }
    bool CurrentHasReadableType() const { return m_type == kBlockType; }

    void TakeLastFrame() {
        ByteCursor block = CurrentBlock();
        LastFrameBlock lastFrame{};
        SkipTo(block, kFrameCounterOffset);
        lastFrame.frameCounter = block.ReadU16();
        SkipTo(block, kLastFrameOffset);
        block.ReadBytes(lastFrame.frame.bytes, sizeof lastFrame.frame.bytes);
        if (block.Failed()) {
            StopMalformed();
            return;
        }
        m_data.lastFrame = lastFrame;
        MoveToNextBlock();
    }

    void TakeObservedUpdates(ObservedUpdateKind kind) {
        ByteCursor block = CurrentBlock();
        ObservedUpdateBlock updates{};
        updates.kind = kind;
        SkipTo(block, kUpdateCountOffset);
        updates.recordCount = block.ReadU8();
        updates.countOverLimit = updates.recordCount > kMaxObservedUpdates;
        updates.recordsRead = updates.countOverLimit ? 0 : updates.recordCount;
        for (size_t i = 0; i < updates.recordsRead; ++i) {
            block.ReadBytes(updates.records[i].bytes, sizeof updates.records[i].bytes);
        }
        if (block.Failed()) {
            StopMalformed();
            return;
        }
        (kind == ObservedUpdateKind::Kind1 ? m_data.observedKind1 : m_data.observedKind2) = updates;
        MoveToNextBlock();
    }

    void TakeTrace() {
        ByteCursor block = CurrentBlock();
        TraceBlock trace{};
        trace.mode = (m_kind & kBufferedTraceBit) != 0 ? TraceMode::Buffered : TraceMode::Direct;
        SkipTo(block, kPartFlagsOffset);
        const uint8_t partFlags = block.ReadU8();
        if (trace.mode == TraceMode::Buffered) {
            trace.firstPart = (partFlags & kFirstPartFlag) != 0;
            trace.lastPart = (partFlags & kLastPartFlag) != 0;
        }
        SkipTo(block, kTraceCountOffset);
        trace.recordCount = block.ReadU16();
        trace.countOverLimit = trace.recordCount > kMaxTraceFrames;
        trace.recordsRead = trace.countOverLimit ? 0 : trace.recordCount;
        for (size_t i = 0; i < trace.recordsRead; ++i) {
            block.ReadBytes(trace.records[i].bytes, sizeof trace.records[i].bytes);
        }
        if (block.Failed()) {
            StopMalformed();
            return;
        }
        m_data.trace = trace;
        MoveToNextBlock();
        Stop(ReadEnd::AfterTrace);
    }

    bool Stop(ReadEnd end) {
        m_stopped = true;
        m_data.end = end;
        return false;
    }

    const OnlineData& Data() const { return m_data; }

  private:
    size_t Available() const { return m_offset < m_size ? m_size - m_offset : 0; }

    const uint8_t* BlockStart() const { return Available() == 0 ? nullptr : m_start + m_offset; }

    // The current block's bytes: its declared length, cut at the end of the buffer.
    ByteCursor CurrentBlock() const {
        const size_t available = Available();
        return ByteCursor(BlockStart(), m_length < available ? m_length : available);
    }

    // The block's content did not fit: blame the length when the buffer had
    // room for all of it, otherwise the end of the buffer.
    bool StopMalformed() {
        return Stop(m_length <= Available() ? ReadEnd::ShortBlock : ReadEnd::PastEnd);
    }

    void MoveToNextBlock() {
        m_offset += m_length;
        --m_remaining;
        ++m_data.blocksTaken;
    }

    const uint8_t* m_start;
    size_t m_size;
    size_t m_offset = 0;
    uint16_t m_remaining;
    bool m_stopped = false;
    uint8_t m_length = 0;
    uint8_t m_type = 0;
    uint8_t m_kind = 0;
    OnlineData m_data{};
};

} // namespace

OnlineData ReadOnlineData(const uint8_t* start, size_t size, uint16_t blockCount) {
    BlockWalk walk(start, size, blockCount);
    if (walk.AtBlock() && walk.CurrentIs(kLastFrameKind)) {
        walk.TakeLastFrame();
    }
    if (walk.AtBlock() && walk.CurrentIs(kObservedKind1)) {
        walk.TakeObservedUpdates(ObservedUpdateKind::Kind1);
    }
    if (walk.AtBlock() && walk.CurrentIs(kObservedKind2)) {
        walk.TakeObservedUpdates(ObservedUpdateKind::Kind2);
    }
    if (walk.AtBlock()) {
        if (walk.CurrentHasReadableType()) {
            walk.TakeTrace();
        } else {
            walk.Stop(ReadEnd::OtherType);
        }
    }
    return walk.Data();
}
