// A frame as the server sends it in raw mode: `< frame ID SECONDS.USECONDS DATA >`
// with 3 hex digits of identifier for a standard frame and 8 for an extended
// one, the time of the frame's end as Unix time (as a socketcand server on a
// real bus sends it, and candump logs it), and the data as upper-case hex
// without spaces (empty for no data, which leaves two spaces). Printed by the
// library's server, read by its client.
//
//   standard 0x123, AA 55, ended at 1417687245.8145799 s
//                                       -> "< frame 123 1417687245.814579 AA55 >"
//   extended 0x18FEF100, no data, at 0  -> "< frame 18FEF100 0.000000  >"
//
// Read back from the words inside the brackets; data also with spaces between
// the bytes, as some servers write it:
//   {"frame", "123", "12.5", "AA", "55"} -> 0x123, AA 55, 12.500000 s
//   {"frame", "123", "1.0", "00112233445566778899"} -> TooManyBytes (a CAN FD frame)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/CanFrame.h"

namespace zarnsim::socketcand {

// Appends the line to `out`.
void AppendFrameLine(const CanFrame& frame, uint64_t unixEndNs, std::string& out);

struct FrameLineParse {
    enum class Result { Ok, TooManyBytes, Bad };
    Result result = Result::Bad;
    CanFrame frame;
    uint64_t timeNs = 0; // the server's time of the frame
};

// `words`: the line's words, "frame" first.
FrameLineParse ParseFrameLine(const std::vector<std::string_view>& words);

} // namespace zarnsim::socketcand
