// A frame as the server sends it in raw mode: `< frame ID SECONDS.USECONDS DATA >`
// with 3 hex digits of identifier for a standard frame and 8 for an extended
// one, the time of the frame's end as Unix time (as a socketcand server on a
// real bus sends it, and candump logs it), and the data as upper-case hex
// without spaces (empty for no data, which leaves two spaces).
//
//   standard 0x123, AA 55, ended at 1417687245.8145799 s
//                                       -> "< frame 123 1417687245.814579 AA55 >"
//   extended 0x18FEF100, no data, at 0  -> "< frame 18FEF100 0.000000  >"
#pragma once

#include <cstdint>
#include <string>

#include "base/CanFrame.h"

namespace zarnsim::socketcand {

// Appends the line to `out`.
void AppendFrameLine(const CanFrame& frame, uint64_t unixEndNs, std::string& out);

} // namespace zarnsim::socketcand
