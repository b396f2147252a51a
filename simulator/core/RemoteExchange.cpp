/*
 * Moves frames between the client thread and the bus, with one lock per box. Each Take empties its
 * box into the caller's vector by swapping, so the lock is held only for the swap.
 */
#include "simulator/core/RemoteExchange.h"

namespace zarnsim {

void RemoteExchange::Deliver(const RemoteFrame& frame) {
    std::lock_guard<std::mutex> lock(m_inboxLock);
    // Frames refused while offline are not counted; only a full inbox adds to the dropped count.
    if (!m_accepting) {
        return;
    }
    if (m_inbox.size() >= kInboxCapacity) {
        m_inboxDropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    m_inbox.push_back(frame);
}

void RemoteExchange::TakeOutgoing(std::vector<CanFrame>& into) {
    into.clear();
    std::lock_guard<std::mutex> lock(m_outboxLock);
    into.swap(m_outbox);
}

void RemoteExchange::SetAccepting(bool accepting) {
    std::lock_guard<std::mutex> lock(m_inboxLock);
    m_accepting = accepting;
    m_inbox.clear(); // frames of an earlier online time are not the next one's
}

void RemoteExchange::TakeReceived(std::vector<RemoteFrame>& into) {
    into.clear();
    std::lock_guard<std::mutex> lock(m_inboxLock);
    into.swap(m_inbox);
}

bool RemoteExchange::Send(const CanFrame& frame) {
    std::lock_guard<std::mutex> lock(m_outboxLock);
    if (m_outbox.size() >= kOutboxCapacity) {
        return false;
    }
    m_outbox.push_back(frame);
    return true;
}

} // namespace zarnsim
