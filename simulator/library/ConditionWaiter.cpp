#include "simulator/library/ConditionWaiter.h"

#include <chrono>

namespace zarnsim {

void ConditionWaiter::Wake() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_wakePending = true;
    m_woken.notify_one();
}

void ConditionWaiter::WaitUntil(uint64_t deadlineNs) {
    std::unique_lock<std::mutex> hold(m_lock);
    const auto woken = [this] { return m_wakePending; };
    if (deadlineNs == kForever) {
        m_woken.wait(hold, woken);
    } else {
        const uint64_t nowNs = m_clock();
        if (deadlineNs > nowNs) {
            m_woken.wait_for(hold, std::chrono::nanoseconds(deadlineNs - nowNs), woken);
        }
    }
    m_wakePending = false;
}

} // namespace zarnsim
