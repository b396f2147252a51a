// The arguments of `< send ID LEN B0 B1 ... >` as a frame. Hex in either case,
// bytes with or without a leading zero. An ID of 8 digits is extended and its
// top bit (SavvyCAN's extended flag) is not part of the identifier; a shorter
// ID above 7FF is extended too (python-can 4.1 sends IDs unpadded).
//
//   {"123", "2", "aa", "5"}        -> standard 0x123, data AA 05
//   {"98FEF100", "1", "0"}          -> extended 0x18FEF100, data 00
//   {"123", "9", ...}               -> error "length above 8"
#pragma once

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

} // namespace zarnsim::socketcand
