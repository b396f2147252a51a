// For the tests that run threads on the PC's clock: the steady clock in
// nanoseconds, and a bounded wait for something another thread does.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace zarnsim::test {

inline uint64_t SteadyNs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Calls `step` every 10 ms until it is true, at most `tries` times.
inline bool Eventually(const std::function<bool()>& step, int tries = 300) {
    for (int i = 0; i < tries; ++i) {
        if (step()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace zarnsim::test
