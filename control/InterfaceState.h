// The five interface states and which controls are live in each.
//
//   ControlEnabledIn(IDC_BTN_INIT, STATE_UNINITIALISED)   -> true
//   ControlEnabledIn(IDC_BTN_DOWNLOAD, STATE_ONLINE)      -> false
//
// The dialog walks kStateControls in order and enables or disables each
// control; the enabled buttons alone keep the library calls in their order.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int16_t InterfaceState;

enum : InterfaceState {
    STATE_UNINITIALISED = 1,
    STATE_INITIALISED = 2,
    STATE_OPENED = 3,
    STATE_OFFLINE = 4,
    STATE_ONLINE = 5,
};

// One row of the enable table: a control and the states in which it is enabled,
// as a bit mask with bit n set for state n.
struct StateControl {
    int controlId;
    unsigned enabledStates;
};

extern const StateControl kStateControls[14];

bool ControlEnabledIn(const StateControl& control, InterfaceState state);
