// The five interface states, and sets of them as bit masks: the dialog's
// enable table (ui/StateControls.h) names for each control the states in which
// it is live.
//
//   InStates(STATE_OPENED) | InStates(STATE_OFFLINE)  -> 0x18
//   IsInSet(0x18, STATE_OFFLINE) -> true, IsInSet(0x18, STATE_ONLINE) -> false
//   IsInSet(0x18, 0), IsInSet(0x18, -1) -> false (no state)
#pragma once

#include <cstdint>

typedef int16_t InterfaceState;

enum : InterfaceState {
    STATE_UNINITIALISED = 1,
    STATE_INITIALISED = 2,
    STATE_OPENED = 3,
    STATE_OFFLINE = 4,
    STATE_ONLINE = 5,
};

// The set holding only `state`: bit n set for state n.
constexpr unsigned InStates(InterfaceState state) {
    return 1u << state;
}

inline bool IsInSet(unsigned states, InterfaceState state) {
    return state >= STATE_UNINITIALISED && state <= STATE_ONLINE && (states & InStates(state)) != 0;
}
