#include "simulator/slcan/SlcanRules.h"

namespace zarnsim::slcan {
namespace {

// Whether every candidate holds it (false for none).
template <typename Holds> bool Every(const SlcanFamilySet& families, Holds holds) {
    const std::vector<SlcanFamilyId> ids = families.Ids();
    for (SlcanFamilyId id : ids) {
        if (!holds(Family(id))) {
            return false;
        }
    }
    return !ids.empty();
}

// The format every candidate writes with that many digits; where they differ
// or one has none, the fallback: LAWICEL's milliseconds for 4 digits, a
// count not known for 8 (taken as microseconds, so that a wrong guess gives
// frames less spacing, never more).
SlcanStampFormat StampFormat(const SlcanFamilySet& families, const SlcanStampFormat& fallback) {
    return CommonStamp(families, fallback.digits).value_or(fallback);
}

} // namespace

SlcanRules OpeningRules() {
    return SlcanRules{};
}

SlcanRules RulesOf(const SlcanIdentification& identification) {
    SlcanRules rules;
    rules.families = identification.Rules();
    const SlcanFamilySet& families = rules.families;
    rules.answers = EveryFamilyAnswers(families);
    rules.answersClose = rules.answers && Every(families, [](const SlcanFamilyInfo& family) {
                             return family.closeWhenClosed != SlcanReply::Nothing;
                         });
    rules.listenOnly = identification.ListenOnly();
    const std::optional<SlcanStatusLayout> status = CommonStatus(families);
    if (status && status->kind != SlcanStatusKind::None) {
        rules.status = status;
        rules.namesNodeState =
            Every(families, [](const SlcanFamilyInfo& family) { return family.namesNodeState; });
    }
    rules.stamp4 = StampFormat(families, rules.stamp4);
    rules.stamp8 = StampFormat(families, rules.stamp8);
    return rules;
}

} // namespace zarnsim::slcan
