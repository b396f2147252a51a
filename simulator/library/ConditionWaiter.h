// The bus thread's waiter on a condition variable: the portable form, for the
// native tests and the benchmarks (std::condition_variable waits to the
// microsecond on Linux).
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

#include "simulator/library/BusWaiter.h"

namespace zarnsim {

class ConditionWaiter : public BusWaiter {
  public:
    explicit ConditionWaiter(std::function<uint64_t()> clock) : m_clock(std::move(clock)) {}

    void Wake() override;
    void WaitUntil(uint64_t deadlineNs) override;

  private:
    std::function<uint64_t()> m_clock;
    std::mutex m_lock;
    std::condition_variable m_woken;
    bool m_wakePending = false;
};

} // namespace zarnsim
