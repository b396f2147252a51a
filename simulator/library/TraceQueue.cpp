#include "simulator/library/TraceQueue.h"

#include <algorithm>

namespace zarnsim {

void TraceQueue::PushDirect(const TimedFrame& frame) {
    if (m_entries.size() >= m_capacity) {
        ++m_dropped;
        return;
    }
    m_entries.push_back(Entry{frame, TraceDelivery::Direct, false, false});
}

void TraceQueue::PushSequence(const std::vector<TimedFrame>& frames) {
    if (frames.empty()) {
        return;
    }
    // A sequence is shown as a whole or not at all: half of one would be
    // shown as if it were complete.
    if (m_entries.size() + frames.size() > m_capacity) {
        m_dropped += frames.size();
        return;
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        m_entries.push_back(
            Entry{frames[i], TraceDelivery::Buffered, i == 0, i + 1 == frames.size()});
    }
}

TraceChunk TraceQueue::TakeChunk(size_t maxFrames) {
    TraceChunk chunk;
    maxFrames = std::min(maxFrames, TraceChunk::kMaxFrames);
    if (m_entries.empty() || maxFrames == 0) {
        return chunk;
    }
    chunk.mode = m_entries.front().mode;
    chunk.firstPart = m_entries.front().sequenceStart;
    while (!m_entries.empty() && chunk.count < maxFrames && m_entries.front().mode == chunk.mode) {
        const Entry entry = m_entries.front();
        if (chunk.count > 0 && entry.sequenceStart) {
            break; // the next buffered sequence begins: it gets its own block
        }
        m_entries.pop_front();
        chunk.frames[chunk.count++] = entry.frame;
        if (entry.sequenceEnd) {
            chunk.lastPart = true;
            break;
        }
    }
    return chunk;
}

} // namespace zarnsim
