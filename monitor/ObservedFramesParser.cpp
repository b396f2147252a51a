#include "monitor/ObservedFramesParser.h"

#include <optional>

#include "base/HexText.h"

ObservedParseResult ParseObservedText(const std::string& text) {
    ObservedParseResult result{{}, ObservedParseOutcome::Accepted};
    // The added comma closes the last entry, so a comma the user put at the end
    // meets it and is refused like any empty entry.
    std::string working = text;
    if (!working.empty()) {
        working += ',';
    }

    uint32_t value = 0;
    size_t digits = 0;
    for (char character : working) {
        if (const std::optional<uint8_t> digit = HexDigitValue(character)) {
            value = value * 16u + *digit; // unsigned: wraps, keeping the last eight digits
            ++digits;
            continue;
        }
        if (character != ',' || digits == 0) {
            result.outcome = ObservedParseOutcome::WrongFormat;
            return result;
        }
        // The format check above comes first: a 21st entry only hits the limit
        // when it is well formed up to its comma.
        if (result.values.size() == kMaxObservedFrames) {
            result.outcome = ObservedParseOutcome::TooManyFrames;
            return result;
        }
        result.values.push_back(value);
        value = 0;
        digits = 0;
    }
    return result;
}

const char* ObservedParseMessage(ObservedParseOutcome outcome) {
    switch (outcome) {
    case ObservedParseOutcome::Accepted:
        return nullptr;
    case ObservedParseOutcome::WrongFormat:
        return "Wrong format";
    case ObservedParseOutcome::TooManyFrames:
        return "Too many frames. Maximum 20";
    }
    return nullptr;
}
