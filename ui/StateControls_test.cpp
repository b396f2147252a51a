#include "ui/StateControls.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/StateControls_expected.h"
#include "ui/resource.h"

namespace {

// Which of the fourteen controls are enabled in a state, as a string of 0/1 in
// the order of the table: Init, Open, Download, Mode, BitRate, Edit, Online,
// Send, GetData, Offline, Timer, Periodic, Close, Deinit.
std::string EnabledPattern(InterfaceState state) {
    std::string pattern;
    for (const StateControl& control : kStateControls)
        pattern += ControlEnabledIn(control, state) ? '1' : '0';
    return pattern;
}

TEST(StateControlsTest, EnablesExactlyTheControlsOfEachState) {
    for (const ExpectedEnablePattern& expected : kExpectedEnablePatterns)
        EXPECT_EQ(EnabledPattern(expected.state), expected.pattern) << "state " << expected.state;
}

TEST(StateControlsTest, VisitsTheControlsInTableOrder) {
    static const int kOrder[14] = {
        IDC_BTN_INIT,      IDC_BTN_OPEN,       IDC_BTN_DOWNLOAD, IDC_COMBO_MODE,  IDC_COMBO_BITRATE,
        IDC_EDIT_OBSERVED, IDC_BTN_ONLINE,     IDC_BTN_SEND,     IDC_BTN_GETDATA, IDC_BTN_OFFLINE,
        IDC_BTN_TIMER,     IDC_CHECK_PERIODIC, IDC_BTN_CLOSE,    IDC_BTN_DEINIT};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(kStateControls[i].controlId, kOrder[i]) << "row " << i;
}

TEST(StateControlsTest, NoControlIsEnabledOutsideTheFiveStates) {
    for (InterfaceState state : {InterfaceState(0), InterfaceState(6), InterfaceState(-1)})
        EXPECT_EQ(EnabledPattern(state), "00000000000000") << "state " << state;
}

} // namespace
