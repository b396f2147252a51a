// Time in the diagnostic protocols: nanoseconds on the bus's clock, brought in
// with each call; kNoTimeNs where nothing is due.
#pragma once

#include <cstdint>

namespace zarnsim::diag {

constexpr uint64_t kNoTimeNs = ~0ull;
constexpr uint64_t kNsPerMs = 1'000'000;

} // namespace zarnsim::diag
