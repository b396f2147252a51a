// The observed rows: the demo registers at most kMaxObservedRows identifiers
// with the library (ZARNDLL_AddObservedFrame), each under its row number as
// its index byte, and the library names the row of each observed update by
// that byte (ObservedUpdateRecord).
#pragma once

#include <cstddef>

constexpr size_t kMaxObservedRows = 20;
static_assert(kMaxObservedRows - 1 <= 0xFF, "a row number fits the index byte");
