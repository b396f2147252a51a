// Input: the text of the observed-identifiers edit. Checks that the parse
// keeps its limit and that an accepted text prints back to the same values.
#include "monitor/ObservedFramesParser.h"
#include "monitor/RowText.h"

#include <cstdlib>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ObservedParseResult result = ParseObservedText(text);

    Check(result.values.size() <= kMaxObservedFrames);
    Check((ObservedParseMessage(result.outcome) == nullptr) ==
          (result.outcome == ObservedParseOutcome::Accepted));

    // The row texts of the values, joined with commas, parse to the same values.
    std::string printed;
    for (uint32_t value : result.values) {
        printed += printed.empty() ? "" : ",";
        printed += IdentifierText(value);
    }
    const ObservedParseResult reparsed = ParseObservedText(printed);
    Check(reparsed.outcome == ObservedParseOutcome::Accepted);
    Check(reparsed.values == result.values);
    return 0;
}
