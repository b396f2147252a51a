// Every library call in every phase with good and bad arguments, and the status
// each must return: one table for the simulator object natively and for the
// built ZARNAPI.dll under Wine. Each runner brings its library into the phase
// and makes the call through the library's call interface.
//
//   for (const PhaseCallCase& c : CallsByPhase())
//       for (size_t p = 0; p < kCallPhaseCount; ++p)
//           ...bring to phase p, then EXPECT_EQ(c.run(calls), c.expected[p])
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "simulator/library/SimStatus.h"
#include "zarnapi/ZarnApiCalls.h"

namespace zarnsim {

// The library's call interface with the simulator's statuses: the simulator
// object itself, or the ZARNDLL_ functions of the built DLL.
using LibraryCalls = ZarnApiCalls<SimStatus>;

// Uninitialised; initialised; opened, with the demo's download made; online.
constexpr size_t kCallPhaseCount = 4;

struct PhaseCallCase {
    const char* call; // the function, and the argument that makes it differ
    std::function<SimStatus(LibraryCalls&)> run;
    SimStatus expected[kCallPhaseCount];
};

const std::vector<PhaseCallCase>& CallsByPhase();

} // namespace zarnsim
