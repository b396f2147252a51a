#include "simulator/bus/ToolsExchange.h"

namespace zarnsim {

void ToolsExchange::SetListening(bool listening) {
    if (listening == m_listening.exchange(listening, std::memory_order_relaxed)) {
        return;
    }
    m_outbox.SetOpen(listening);
    if (listening) {
        std::lock_guard<std::mutex> hold(m_deliveryLock);
        if (m_busWake) {
            m_busWake();
        }
    }
}

void ToolsExchange::SetBusWake(std::function<void()> wake) {
    m_inbox.SetWake(wake);
    std::lock_guard<std::mutex> hold(m_deliveryLock);
    m_busWake = std::move(wake);
}

void ToolsExchange::Publish(const TimedFrame& frame, uint32_t client, uint64_t unixEndNs) {
    // Checked before the lock: with nobody listening the bus pays nothing.
    if (Listening()) {
        m_published = m_outbox.Put(PublishedFrame{frame, client, unixEndNs}) || m_published;
    }
}

void ToolsExchange::SetDelivery(std::function<void()> deliver) {
    std::lock_guard<std::mutex> hold(m_deliveryLock);
    m_deliver = std::move(deliver);
}

void ToolsExchange::PublishDone() {
    if (!m_published) {
        return;
    }
    m_published = false;
    std::lock_guard<std::mutex> hold(m_deliveryLock);
    if (m_deliver) {
        m_deliver();
    }
}

} // namespace zarnsim
