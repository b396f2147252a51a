#include "simulator/bus/ToolsExchange.h"

namespace zarnsim {

void ToolsExchange::SetListening(bool listening) {
    if (listening != m_listening.exchange(listening, std::memory_order_relaxed)) {
        m_outbox.SetOpen(listening);
    }
}

void ToolsExchange::Publish(const TimedFrame& frame, uint32_t client, uint64_t unixEndNs) {
    // Checked before the lock: with nobody listening the bus pays nothing.
    if (Listening()) {
        m_outbox.Put(PublishedFrame{frame, client, unixEndNs});
    }
}

} // namespace zarnsim
