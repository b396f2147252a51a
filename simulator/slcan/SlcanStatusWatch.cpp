/*
 * Turns each answer to F, and to f where the family names its bus state, into a line to log, or ""
 * for nothing. How F is read depends on the layout's kind: state flags are said whenever the
 * decoded value changes, while event flags are said only when they hold an event not said before,
 * and each later sighting is counted per bit for RepeatsText. WantsNodeState uses the events of
 * the last F answer to decide whether f is asked. Restart resets the last events and the node
 * state but keeps what was said and counted.
 */
#include "simulator/slcan/SlcanStatusWatch.h"

#include "base/HexText.h"

namespace zarnsim::slcan {
namespace {

// The decoded events come first and the raw byte follows after F, as in "(FA4)".
std::string FlagsText(uint8_t events, uint8_t flags) {
    std::string text = "bus status: " + SlcanStatusText(events) + " (F";
    AppendHexByte(text, flags);
    return text + ')';
}

} // namespace

SlcanStatusWatch::SlcanStatusWatch(const SlcanStatusLayout& layout, bool namesNodeState)
    : m_layout(layout), m_namesNodeState(namesNodeState) {}

std::string SlcanStatusWatch::ReadFlags(uint8_t flags) {
    const uint8_t events = DecodeSlcanStatus(m_layout, flags);
    // States: the whole decoded value is compared with the last one, so a return to 0 is said too.
    if (m_layout.kind != SlcanStatusKind::Events) {
        const bool changed = events != m_events;
        m_events = events;
        return changed ? FlagsText(events, flags) : std::string();
    }
    m_events = events;
    // Events already said that come again are counted, one for each of the 8 bits.
    const uint8_t again = events & m_said;
    for (size_t bit = 0; bit < m_repeats.size(); ++bit) {
        m_repeats[bit] += (again >> bit) & 1u;
    }
    // m_said is never cleared, not even by Restart, so each event bit makes text only once for the
    // watch's life.
    if ((events & ~m_said) == 0) {
        return ""; // quiet, or nothing new
    }
    m_said = static_cast<uint8_t>(m_said | events);
    return FlagsText(events, flags);
}

bool SlcanStatusWatch::WantsNodeState() const {
    return m_namesNodeState && (m_events != 0 || m_nodeState != SlcanNodeState::ErrorActive);
}

std::string SlcanStatusWatch::ReadNodeState(SlcanNodeState state) {
    if (state == m_nodeState) {
        return "";
    }
    m_nodeState = state;
    return std::string("bus state: ") + SlcanNodeStateName(state) +
           " (f: node_sts=" + SlcanNodeStateWord(state) + ")";
}

// m_said and m_repeats stay. The node state goes back to error active, so the next f answer that
// differs from it is said.
void SlcanStatusWatch::Restart() {
    m_events = 0;
    m_nodeState = SlcanNodeState::ErrorActive;
}

std::string SlcanStatusWatch::RepeatsText() const {
    std::string text;
    for (size_t bit = 0; bit < m_repeats.size(); ++bit) {
        if (m_repeats[bit] == 0) {
            continue;
        }
        text += text.empty() ? "status events seen again: " : ", ";
        text +=
            SlcanStatusText(static_cast<uint8_t>(1u << bit)) + " " + std::to_string(m_repeats[bit]);
    }
    return text;
}

} // namespace zarnsim::slcan
