/*
 * Sorts received frames into the sequence opened by the last request, and hands each sequence to
 * the callback once it is closed.
 */
#include "simulator/core/RemoteAnswers.h"

#include <algorithm>

namespace zarnsim {

void RemoteAnswers::Request(const TimedFrame& request) {
    Finish();
    m_sequence.push_back(request);
}

bool RemoteAnswers::Offer(const TimedFrame& frame) {
    if (m_sequence.empty()) {
        return false;
    }
    const uint64_t requestNs = m_sequence.front().endNs;
    // A frame past the window closes the sequence and is not taken itself, even from a unit.
    if (frame.endNs >= requestNs + kWindowNs) {
        Finish();
        return false;
    }
    const bool fromUnit =
        frame.frame.format == IdentifierFormat::Standard &&
        std::find(m_unitIds.begin(), m_unitIds.end(), frame.frame.id) != m_unitIds.end();
    // Unit frames stamped before the request are turned away, and so are frames beyond kMaxFrames.
    if (!fromUnit || frame.endNs < requestNs || m_sequence.size() >= kMaxFrames) {
        return false;
    }
    m_sequence.push_back(frame);
    return true;
}

void RemoteAnswers::Tick(uint64_t nowNs) {
    if (!m_sequence.empty() && nowNs >= m_sequence.front().endNs + kWindowNs + kLateNs) {
        Finish();
    }
}

void RemoteAnswers::Finish() {
    if (!m_sequence.empty() && m_done) {
        m_done(m_sequence);
    }
    m_sequence.clear();
}

} // namespace zarnsim
