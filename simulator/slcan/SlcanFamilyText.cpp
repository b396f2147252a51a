/*
 * Builds the sentences that describe an identified slcan adapter. The name part comes from the
 * candidate families and the build text. It is followed by aspects joined with "; ": whether the
 * adapter answers, how it listens only, its status flags, and any S digits whose rates differ
 * among the candidates. Each aspect helper reads the SlcanRules together with the family table
 * through Family(id), so the wording follows the same candidate set the rules came from. A
 * separate function walks the whole family table to list the families that can listen only, for a
 * failure message.
 */
#include "simulator/slcan/SlcanFamilyText.h"

#include <vector>

#include "base/HexText.h"

namespace zarnsim::slcan {
namespace {

// Appended wherever the candidates disagree, so the reader sees why that feature is left unused.
constexpr const char kTheyDiffer[] = " (they differ between these)";

// The separator goes in only once the text so far is non-empty: {"a", "b"} with ", " gives "a, b",
// and an empty first part means no separator before the second.
std::string Joined(const std::vector<std::string>& parts, const char* between) {
    std::string text;
    for (const std::string& part : parts) {
        text += text.empty() ? "" : between;
        text += part;
    }
    return text;
}

// Each name once, in the table's order (the two CANable 2.5 rows share one).
std::vector<std::string> Names(const SlcanFamilySet& families) {
    // A linear scan over the names kept so far, so each name stays at the position of its first
    // occurrence.
    std::vector<std::string> names;
    for (SlcanFamilyId id : families.Ids()) {
        const std::string name = Family(id).name;
        bool seen = false;
        for (const std::string& known : names) {
            seen = seen || known == name;
        }
        if (!seen) {
            names.push_back(name);
        }
    }
    return names;
}

std::string AnswersText(const SlcanRules& rules) {
    if (rules.answers) {
        return "answers each command";
    }
    // Reached only when not every candidate answers each command; one candidate of the CrOrBel
    // kind means the adapter might still answer, and none means only V gets an answer.
    for (SlcanFamilyId id : rules.families.Ids()) {
        if (Family(id).answers == SlcanAnswers::CrOrBel) {
            return "may answer only V"; // some candidates do, some do not
        }
    }
    return "answers only V";
}

std::string ListenOnlyText(SlcanListenOnly way) {
    if (way == SlcanListenOnly::Impossible) {
        return "cannot listen only";
    }
    return std::string("listens only with ") + SlcanListenOnlyCommands(way);
}

// "bit 7" for 0x80; "bits 0x18" for several.
std::string BitsText(uint8_t bits) {
    // Tests for a single bit: 0x80 equals 1 << 7 and yields "bit 7", while 0x18 matches no shift
    // and falls through to the hex form "bits 0x18".
    for (int bit = 0; bit < 8; ++bit) {
        if (bits == (1u << bit)) {
            return "bit " + std::to_string(bit);
        }
    }
    std::string text = "bits 0x";
    AppendHexByte(text, bits);
    return text;
}

std::string StatusText(const SlcanRules& rules) {
    const std::optional<SlcanStatusLayout> layout = CommonStatus(rules.families);
    // CommonStatus gives nullopt when the candidates' layouts differ, and the flags are then not
    // read at all.
    if (!layout) {
        return std::string("status flags not read") + kTheyDiffer;
    }
    if (layout->kind == SlcanStatusKind::None) {
        return "no status flags";
    }
    std::string text = layout->kind == SlcanStatusKind::Events ? "status flags as events"
                                                               : "status flags as states";
    // A zero busOff mask means the layout has no bus-off bit.
    text += layout->busOff != 0 ? ", bus off in " + BitsText(layout->busOff) : ", no bus-off bit";
    if (rules.namesNodeState) {
        text += " (f names the bus state)";
    }
    return text;
}

// The S digits that set different rates (or none) on different candidates.
std::string DisagreeingRatesText(const SlcanFamilySet& families) {
    const std::vector<SlcanFamilyId> ids = families.Ids();
    std::vector<std::string> digits;
    // The size guard skips the scan for a single candidate, which cannot disagree with itself; for
    // each digit, every candidate's rate is compared with the first candidate's.
    for (size_t digit = 0; digit < kSlcanRateDigits && ids.size() > 1; ++digit) {
        for (SlcanFamilyId id : ids) {
            if (Family(id).rates[digit] != Family(ids.front()).rates[digit]) {
                // The digit index is written as a hex character, so index 7 gives "S7"; the break
                // stops at the first mismatch, so each digit is listed once.
                digits.push_back(std::string("S") + HexDigitChar(static_cast<unsigned>(digit)));
                break;
            }
        }
    }
    if (digits.empty()) {
        // An empty result tells DescribeSlcanAdapter to leave out this aspect.
        return "";
    }
    return Joined(digits, ", ") + " not used" + kTheyDiffer;
}

} // namespace

const char* SlcanListenOnlyCommands(SlcanListenOnly way) {
    switch (way) {
    case SlcanListenOnly::LCommand:
        return "L";
    case SlcanListenOnly::M1ThenO:
        return "M1 then O";
    case SlcanListenOnly::LThenO:
        return "L then O";
    case SlcanListenOnly::Impossible:
        break;
    }
    // Impossible, and any value the switch does not name, give an empty string.
    return "";
}

std::string DescribeSlcanAdapter(const SlcanIdentification& identification,
                                 const SlcanRules& rules) {
    std::string text;
    if (identification.Recognised()) {
        text = Joined(Names(identification.candidates), " or ");
        if (!identification.build.empty()) {
            text += " (" + identification.build + ")";
        }
    } else {
        text = "not recognised";
        if (!identification.build.empty()) {
            text += " (\"" + identification.build + "\")";
        }
        text += ", driven by LAWICEL's rules";
    }
    // These three aspects are always present; the rates aspect is added only when the candidates
    // disagree.
    std::vector<std::string> aspects = {AnswersText(rules), ListenOnlyText(rules.listenOnly),
                                        StatusText(rules)};
    const std::string rates = DisagreeingRatesText(rules.families);
    if (!rates.empty()) {
        aspects.push_back(rates);
    }
    return text + ": " + Joined(aspects, "; ");
}

std::string SlcanListenOnlyFamiliesText() {
    std::vector<std::string> parts;
    std::string lastName;
    for (const SlcanFamilyInfo& family : SlcanFamilyTable()) {
        // lastName is compared only with the previous row that was kept, so adjacent rows sharing
        // a name appear once; skipped Impossible rows do not update it.
        if (family.listenOnly == SlcanListenOnly::Impossible || family.name == lastName) {
            continue;
        }
        parts.push_back(std::string(family.name) + " (" +
                        SlcanListenOnlyCommands(family.listenOnly) + ")");
        lastName = family.name;
    }
    return Joined(parts, ", ");
}

} // namespace zarnsim::slcan
