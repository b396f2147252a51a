// How often a piece of text stands in a longer one (overlaps counted): the
// lines a far end was written, the frames a tool heard.
#pragma once

#include <cstddef>
#include <string>

namespace zarnsim::test {

inline size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

} // namespace zarnsim::test
