// The PC's clock as the log's lines carry it: nanoseconds since 1 January
// 1970, UTC, as precise as the system gives it.
#pragma once

#include <cstdint>

uint64_t PcClockUnixNs();

// Its signature: the dialog takes the clock as a function, which its tests
// replace.
using PcClock = uint64_t (*)();
