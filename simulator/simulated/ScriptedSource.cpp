#include "simulator/simulated/ScriptedSource.h"

#include <utility>

namespace zarnsim {

void ScriptedSource::SetFrames(std::vector<ScriptedFrame> frames) {
    m_frames = std::move(frames);
    m_next = m_frames.size();
}

void ScriptedSource::Start(uint64_t startNs, uint64_t loopSpanNs) {
    m_startNs = startNs;
    m_loopSpanNs = loopSpanNs;
    m_next = 0;
    m_sent = 0;
}

void ScriptedSource::Stop() {
    m_next = m_frames.size();
}

uint64_t ScriptedSource::NextReadyNs() const {
    if (m_next >= m_frames.size()) {
        return kNeverNs;
    }
    return m_startNs + m_frames[m_next].offsetNs;
}

void ScriptedSource::FrameSent(uint64_t /*endNs*/) {
    ++m_sent;
    ++m_next;
    if (m_next >= m_frames.size() && m_loopSpanNs != 0 && !m_frames.empty()) {
        m_next = 0;
        m_startNs += m_loopSpanNs;
    }
}

} // namespace zarnsim
