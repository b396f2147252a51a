#include "simulator/bus/RequestSequence.h"

#include <algorithm>

namespace zarnsim {

AnswerRule UnitAnswers(const std::vector<ControlUnit>& units) {
    std::vector<uint32_t> ids;
    for (const ControlUnit& unit : units) {
        ids.push_back(unit.responseId);
    }
    AnswerRule rule;
    rule.isAnswer = [ids](const TimedFrame& frame) {
        return frame.frame.format == IdentifierFormat::Standard &&
               std::find(ids.begin(), ids.end(), frame.frame.id) != ids.end();
    };
    rule.windowNs = kRealBusWindowNs;
    rule.lateNs = kRealBusLateNs;
    return rule;
}

void RequestSequence::Request(const TimedFrame& request) {
    Finish();
    m_sequence.push_back(request);
    if (m_rule.completeAt == 1) {
        Finish(); // nobody is to answer
    }
}

bool RequestSequence::Offer(const TimedFrame& frame) {
    if (m_sequence.empty()) {
        return false;
    }
    const uint64_t requestNs = m_sequence.front().endNs;
    if (m_rule.windowNs != AnswerRule::kNoWindow && frame.endNs >= requestNs + m_rule.windowNs) {
        Finish();
        return false;
    }
    if (frame.endNs < requestNs || m_sequence.size() >= kMaxFrames || !m_rule.isAnswer ||
        !m_rule.isAnswer(frame)) {
        return false;
    }
    m_sequence.push_back(frame);
    if (m_rule.completeAt != 0 && m_sequence.size() >= m_rule.completeAt) {
        Finish();
    }
    return true;
}

void RequestSequence::Tick(uint64_t nowNs) {
    if (m_sequence.empty() || m_rule.windowNs == AnswerRule::kNoWindow) {
        return;
    }
    if (nowNs >= m_sequence.front().endNs + m_rule.windowNs + m_rule.lateNs) {
        Finish();
    }
}

uint64_t RequestSequence::ClosesAtNs() const {
    if (m_sequence.empty() || m_rule.windowNs == AnswerRule::kNoWindow) {
        return AnswerRule::kNoWindow;
    }
    return m_sequence.front().endNs + m_rule.windowNs + m_rule.lateNs;
}

void RequestSequence::Finish() {
    if (!m_sequence.empty() && m_done) {
        m_done(m_sequence);
    }
    m_sequence.clear();
}

} // namespace zarnsim
