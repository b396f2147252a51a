// Limits and helpers shared by the simulator's calls.
#pragma once

#include <cstdint>

#include "zarnapi/FrameRecords.h"
#include "zarnapi/ObservedRows.h"
#include "zarnapi/OnlineDataLayout.h"

namespace zarnsim {
namespace limits {

constexpr uint64_t kNsPerMs = 1000000;
constexpr int32_t kBusModeCount = 4;
constexpr int32_t kMaxFramesPerSend = 16;
constexpr int32_t kMinRequestPeriodMs = 10;
constexpr int32_t kMaxRequestPeriodMs = 3600000;
constexpr uint8_t kLastRow = static_cast<uint8_t>(kMaxObservedRows - 1);
// The rows that fit one observed-update block go in kind 1, the rest in kind 2.
constexpr uint8_t kLastRowOfKind1 = static_cast<uint8_t>(online_data::kMaxObservedUpdates - 1);
static_assert(kLastRow - kLastRowOfKind1 <= online_data::kMaxObservedUpdates,
              "the rows after kind 1 fit one kind 2 block");

inline bool IsByte(int32_t value) {
    return value >= 0 && value <= 0xFF;
}

inline bool IsStandardId(int32_t value) {
    return value >= 0 && static_cast<uint32_t>(value) <= kMaxStdIdentifier;
}

} // namespace limits
} // namespace zarnsim
