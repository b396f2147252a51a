#include "simulator/slcan/SlcanFamilyStatus.h"

namespace zarnsim::slcan {

uint8_t DecodeSlcanStatus(const SlcanStatusLayout& layout, uint8_t flags) {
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

std::optional<SlcanNodeState> ParseSlcanNodeState(std::string_view line) {
    constexpr std::string_view head = "f: node_sts=";
    if (line.substr(0, head.size()) != head) {
        return std::nullopt;
    }
    const std::string_view state = line.substr(head.size(), 7);
    const std::string_view after = line.substr(head.size() + state.size());
    if (!after.empty() && after.front() != ',') {
        return std::nullopt;
    }
    if (state == "ER_ACTV") {
        return SlcanNodeState::ErrorActive;
    }
    if (state == "ER_PSSV") {
        return SlcanNodeState::ErrorPassive;
    }
    if (state == "BUS_OFF") {
        return SlcanNodeState::BusOff;
    }
    return std::nullopt;
}

} // namespace zarnsim::slcan
