/*
 * Turns an F answer's flags byte into fixed SlcanStatusEvent bits through a family's layout, and
 * writes those events as text. It also maps VL2K node-state words to SlcanNodeState and back. A
 * single table, kNodeStates, serves the parser and both name lookups.
 */
#include "simulator/slcan/SlcanFamilyStatus.h"

namespace zarnsim::slcan {

uint8_t DecodeSlcanStatus(const SlcanStatusLayout& layout, uint8_t flags) {
    // A layout of kind None gives 0 whatever the byte holds.
    if (layout.kind == SlcanStatusKind::None) {
        return 0;
    }
    struct Meaning {
        uint8_t bits;
        SlcanStatusEvent event;
    };
    const Meaning meanings[] = {
        {layout.busOff, kEventBusOff},
        {layout.errorPassive, kEventErrorPassive},
        {layout.errorWarning, kEventErrorWarning},
        {layout.overrun, kEventOverrun},
        {layout.busError, kEventBusError},
    };
    uint8_t events = 0;
    for (const Meaning& meaning : meanings) {
        // Any overlap counts, so several bits may share one meaning, and a meaning of 0 never
        // fires. For example, Lawicel's 0xA4 hits errorPassive 0x20, errorWarning 0x04 and
        // busError 0x80, but gives no bus off.
        if ((flags & meaning.bits) != 0) {
            events = static_cast<uint8_t>(events | meaning.event);
        }
    }
    return events;
}

std::string SlcanStatusText(uint8_t events) {
    struct Name {
        SlcanStatusEvent event;
        const char* text;
    };
    static const Name kNames[] = {
        {kEventBusOff, "bus off"},
        {kEventErrorPassive, "error passive"},
        {kEventErrorWarning, "error warning"},
        {kEventOverrun, "overrun"},
        {kEventBusError, "bus error"},
    };
    std::string text;
    for (const Name& name : kNames) {
        if ((events & name.event) != 0) {
            text += text.empty() ? "" : ", ";
            text += name.text;
        }
    }
    return text.empty() ? "no errors" : text;
}

namespace {

// Each state: the word the firmware writes for it, and how it is said.
struct NodeStateNames {
    SlcanNodeState state;
    const char* word;
    const char* name;
};
constexpr NodeStateNames kNodeStates[] = {
    {SlcanNodeState::ErrorActive, "ER_ACTV", "error active"},
    {SlcanNodeState::ErrorPassive, "ER_PSSV", "error passive"},
    {SlcanNodeState::BusOff, "BUS_OFF", "bus off"},
};

const NodeStateNames& NamesOf(SlcanNodeState state) {
    for (const NodeStateNames& names : kNodeStates) {
        if (names.state == state) {
            return names;
        }
    }
    // A state missing from the table falls back to the first row, error active.
    return kNodeStates[0];
}

} // namespace

const char* SlcanNodeStateWord(SlcanNodeState state) {
    return NamesOf(state).word;
}

const char* SlcanNodeStateName(SlcanNodeState state) {
    return NamesOf(state).name;
}

std::optional<SlcanNodeState> ParseSlcanNodeState(std::string_view line) {
    constexpr std::string_view head = "f: node_sts=";
    if (line.substr(0, head.size()) != head) {
        return std::nullopt;
    }
    // The prefix check guarantees these positions lie within the line. At most seven characters
    // are taken, the length of every word, so a shorter tail matches none. What follows must be
    // the end or a comma, so "BUS_OFFX" is refused.
    const std::string_view state = line.substr(head.size(), 7);
    const std::string_view after = line.substr(head.size() + state.size());
    if (!after.empty() && after.front() != ',') {
        return std::nullopt;
    }
    for (const NodeStateNames& names : kNodeStates) {
        if (state == names.word) {
            return names.state;
        }
    }
    return std::nullopt;
}

} // namespace zarnsim::slcan
