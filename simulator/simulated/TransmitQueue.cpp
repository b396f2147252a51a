#include "simulator/simulated/TransmitQueue.h"

namespace zarnsim {

bool TransmitQueue::Push(const BusFrame& frame, uint64_t readyNs) {
    if (m_pending.size() >= m_capacity) {
        return false;
    }
    BusFrame transmitted = frame;
    transmitted.direction = m_direction;
    m_pending.push_back(Pending{transmitted, readyNs});
    return true;
}

uint64_t TransmitQueue::NextReadyNs() const {
    return m_pending.empty() ? kNeverNs : m_pending.front().readyNs;
}

void TransmitQueue::FrameSent(uint64_t /*endNs*/) {
    if (!m_pending.empty()) {
        m_pending.pop_front();
    }
}

} // namespace zarnsim
