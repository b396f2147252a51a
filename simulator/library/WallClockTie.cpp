#include "simulator/library/WallClockTie.h"

#include <chrono>

namespace zarnsim {

uint64_t SystemUnixNs() {
    // The system clock counts from the Unix epoch on every platform we build for.
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count());
}

} // namespace zarnsim
