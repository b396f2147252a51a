// What the loopback benchmarks read and print: elapsed time, the PC's clock
// as Unix time, the CPU time the whole process (library threads included) has
// used, and the spread of a set of delays.
#pragma once

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zarnsim {

inline uint64_t MonotonicNs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

inline double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline double UnixSeconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// p50, p99 and the largest of delays given in seconds, in milliseconds.
struct Spread {
    double p50 = 0;
    double p99 = 0;
    double max = 0;
};

inline Spread SpreadOf(std::vector<double> samples) {
    Spread spread;
    if (samples.empty()) {
        return spread;
    }
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double share) {
        return samples[static_cast<size_t>(share * static_cast<double>(samples.size() - 1))];
    };
    spread.p50 = at(0.5) * 1e3;
    spread.p99 = at(0.99) * 1e3;
    spread.max = samples.back() * 1e3;
    return spread;
}

} // namespace zarnsim
