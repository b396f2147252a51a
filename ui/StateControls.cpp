#include "ui/StateControls.h"

#include "ui/resource.h"

// In the order the dialog visits them.
const StateControl kStateControls[14] = {
    {IDC_BTN_INIT, InStates(STATE_UNINITIALISED)},
    {IDC_BTN_OPEN, InStates(STATE_INITIALISED)},
    {IDC_BTN_DOWNLOAD, InStates(STATE_OPENED) | InStates(STATE_OFFLINE)},
    {IDC_COMBO_MODE, InStates(STATE_OPENED) | InStates(STATE_OFFLINE)},
    {IDC_COMBO_BITRATE, InStates(STATE_OPENED) | InStates(STATE_OFFLINE)},
    {IDC_EDIT_OBSERVED, InStates(STATE_OPENED) | InStates(STATE_OFFLINE)},
    {IDC_BTN_ONLINE, InStates(STATE_OFFLINE)},
    {IDC_BTN_SEND, InStates(STATE_ONLINE)},
    {IDC_BTN_GETDATA, InStates(STATE_ONLINE)},
    {IDC_BTN_OFFLINE, InStates(STATE_ONLINE)},
    {IDC_BTN_TIMER, InStates(STATE_ONLINE)},
    {IDC_CHECK_PERIODIC, InStates(STATE_ONLINE)},
    {IDC_BTN_CLOSE, InStates(STATE_OPENED) | InStates(STATE_OFFLINE)},
    {IDC_BTN_DEINIT, InStates(STATE_INITIALISED)},
};

bool ControlEnabledIn(const StateControl& control, InterfaceState state) {
    return IsInSet(control.enabledStates, state);
}
