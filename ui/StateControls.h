// Which controls of the main dialog are live in each interface state.
//
//   ControlEnabledIn({IDC_BTN_INIT, ...}, STATE_UNINITIALISED)  -> true
//   ControlEnabledIn({IDC_BTN_DOWNLOAD, ...}, STATE_ONLINE)     -> false
//
// The dialog walks kStateControls in order and enables or disables each
// control; the enabled buttons alone keep the library calls in their order.
#pragma once

#include "control/InterfaceState.h"

// One row of the enable table: a control and the set of states in which it is
// enabled.
struct StateControl {
    int controlId;
    unsigned enabledStates;
};

extern const StateControl kStateControls[14];

bool ControlEnabledIn(const StateControl& control, InterfaceState state);
