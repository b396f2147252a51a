// Limits and helpers shared by the simulator's calls.
#pragma once

#include <cstdint>

#include "zarnapi/FrameRecords.h"

namespace zarnsim {
namespace limits {

constexpr uint64_t kNsPerMs = 1000000;
constexpr uint64_t kReplayLoopGapNs = 10 * kNsPerMs; // a looped log restarts this after its end
constexpr int32_t kBusModeCount = 4;
constexpr int32_t kMaxFramesPerSend = 16;
constexpr int32_t kMinRequestPeriodMs = 10;
constexpr int32_t kMaxRequestPeriodMs = 3600000;
constexpr uint8_t kLastRowOfKind1 = 16; // observed rows 0-16 go in kind 1 blocks, 17-19 in kind 2
constexpr uint8_t kLastRow = 19;

inline bool IsByte(int32_t value) {
    return value >= 0 && value <= 0xFF;
}

inline bool IsStandardId(int32_t value) {
    return value >= 0 && static_cast<uint32_t>(value) <= kMaxStdIdentifier;
}

} // namespace limits
} // namespace zarnsim
