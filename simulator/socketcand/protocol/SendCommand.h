// The `< send ID LEN B0 B1 ... >` command, in one place for the library's
// server (which reads it from its clients) and its client (which writes it to
// a remote server).
//
// Read: hex in either case, bytes with or without a leading zero. An ID of 8
// digits is extended and its top bit (SavvyCAN's extended flag) is not part of
// the identifier; a shorter ID above 7FF is extended too (python-can 4.1 sends
// IDs unpadded).
//
//   {"123", "2", "aa", "5"}        -> standard 0x123, data AA 05
//   {"98FEF100", "1", "0"}          -> extended 0x18FEF100, data 00
//   {"123", "9", ...}               -> error "length above 8"
//
// Written as real socketcand reads it: ID of 3 or 8 digits, bytes as two.
//   standard 0x123, AA 05           -> "< send 123 2 AA 05 >"
//   extended 0x18FEF100, no data    -> "< send 18FEF100 0 >"
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/CanFrame.h"

namespace zarnsim::socketcand {

struct SendParse {
    bool ok = false;
    CanFrame frame;
    std::string error; // the reply's reason when not ok
};

// `arguments`: the words after "send".
SendParse ParseSendArguments(const std::vector<std::string_view>& arguments);

// Appends the command to `out`.
void AppendSendCommand(const CanFrame& frame, std::string& out);

// An identifier as the protocol writes it (in a send command or a frame line):
// the frame with that identifier and format, no data; nullopt when it is not one.
std::optional<CanFrame> IdentifierFrame(std::string_view text);

} // namespace zarnsim::socketcand
