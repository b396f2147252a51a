/*
 * Passes frames between the outside tool and the simulated bus through two queues, each guarded by
 * its own mutex. Submitted frames go into an inbox that the bus drains with TakeSubmitted. Frames
 * the bus has finished go into an outbox that TakePublished drains. Both queues have fixed caps: a
 * full inbox refuses the frame, and a full outbox drops it and counts the drop.
 */
#include "simulator/core/BusExchange.h"

namespace zarnsim {

bool BusExchange::Submit(const OutsideFrame& frame) {
    std::lock_guard<std::mutex> lock(m_inboxLock);
    if (!m_busRunning || m_inbox.size() >= kInboxCapacity) {
        return false;
    }
    m_inbox.push_back(frame);
    return true;
}

void BusExchange::TakePublished(std::vector<PublishedFrame>& into) {
    into.clear();
    std::lock_guard<std::mutex> lock(m_outboxLock);
    // The vector is cleared and then swapped, so the caller gets the queued frames and its emptied
    // buffer becomes the new outbox, keeping its capacity for reuse.
    into.swap(m_outbox);
}

void BusExchange::SetBusRunning(bool running) {
    std::lock_guard<std::mutex> lock(m_inboxLock);
    m_busRunning = running;
    m_inbox.clear(); // frames for a bus that stopped would come late to the next
}

void BusExchange::TakeSubmitted(std::vector<OutsideFrame>& into) {
    into.clear();
    std::lock_guard<std::mutex> lock(m_inboxLock);
    into.swap(m_inbox);
}

void BusExchange::Publish(const TimedFrame& frame, uint32_t client, uint64_t unixEndNs) {
    if (!Listening()) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_outboxLock);
    if (m_outbox.size() >= kOutboxCapacity) {
        m_outboxDropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    m_outbox.push_back(PublishedFrame{frame, client, unixEndNs});
}

} // namespace zarnsim
