/*
 * Holds the dialog's enable table, which gives each of 14 controls a mask with bit n set for every
 * state n in which that control is live. ControlEnabledIn tests one control against one state.
 */
#include "control/InterfaceState.h"

#include "ui/resource.h"

namespace {

constexpr unsigned In(InterfaceState state) {
    return 1u << state;
}

} // namespace

// In the order the dialog visits them.
const StateControl kStateControls[14] = {
    {IDC_BTN_INIT, In(STATE_UNINITIALISED)},
    {IDC_BTN_OPEN, In(STATE_INITIALISED)},
    {IDC_BTN_DOWNLOAD, In(STATE_OPENED) | In(STATE_OFFLINE)},
    {IDC_COMBO_MODE, In(STATE_OPENED) | In(STATE_OFFLINE)},
    {IDC_COMBO_BITRATE, In(STATE_OPENED) | In(STATE_OFFLINE)},
    {IDC_EDIT_OBSERVED, In(STATE_OPENED) | In(STATE_OFFLINE)},
    {IDC_BTN_ONLINE, In(STATE_OFFLINE)},
    {IDC_BTN_SEND, In(STATE_ONLINE)},
    {IDC_BTN_GETDATA, In(STATE_ONLINE)},
    {IDC_BTN_OFFLINE, In(STATE_ONLINE)},
    {IDC_BTN_TIMER, In(STATE_ONLINE)},
    {IDC_CHECK_PERIODIC, In(STATE_ONLINE)},
    {IDC_BTN_CLOSE, In(STATE_OPENED) | In(STATE_OFFLINE)},
    {IDC_BTN_DEINIT, In(STATE_INITIALISED)},
};

bool ControlEnabledIn(const StateControl& control, InterfaceState state) {
    // The range check keeps the shift inside an unsigned int. State 0 passes it, but no mask has
    // bit 0, so the result is false.
    return state >= 0 && state < 16 && (control.enabledStates & In(state)) != 0;
}
