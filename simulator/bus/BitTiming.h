// Bit rates of the simulated bus and of the interface (whose rate its
// bit-timing word sets up: zarnapi/BitTimingWord.h).
//
//   BitTimeNs(500000.0)     -> 2000          BitTimeNs(33333.33)     -> 30000
//   RatesMatch(500000, 505000) -> true (1 %) RatesMatch(500000, 490000) -> true (2 %)
//   RatesMatch(500000, 250000) -> false: the interface hears only errors
#pragma once

#include <cstdint>

namespace zarnsim {

// One bit's duration in nanoseconds, rounded; rates of 1 bit/s and less give 1 s.
uint64_t BitTimeNs(double bitRate);

// Whether an interface at interfaceRate can follow a bus at busRate: the two may
// differ by at most 2 % of the bus rate.
bool RatesMatch(double busRate, double interfaceRate);

} // namespace zarnsim
