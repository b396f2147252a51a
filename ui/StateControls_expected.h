// Which of the fourteen state-dependent controls are enabled in each state, as
// the tests expect it, written out by hand rather than taken from
// kStateControls: the unit test and the dialog test both check against it.
// Each pattern is 0/1 in the order Init, Open, Download, Mode, BitRate, Edit,
// Online, Send, GetData, Offline, Timer, Periodic, Close, Deinit.
#pragma once

#include "control/InterfaceState.h"

struct ExpectedEnablePattern {
    InterfaceState state;
    const char* pattern;
};

static const ExpectedEnablePattern kExpectedEnablePatterns[] = {
    {STATE_UNINITIALISED, "10000000000000"}, {STATE_INITIALISED, "01000000000001"},
    {STATE_OPENED, "00111100000010"},        {STATE_OFFLINE, "00111110000010"},
    {STATE_ONLINE, "00000001111100"},
};

// The pattern of `state`; nullptr outside the five states.
inline const char* ExpectedEnabledIn(InterfaceState state) {
    for (const ExpectedEnablePattern& expected : kExpectedEnablePatterns) {
        if (expected.state == state)
            return expected.pattern;
    }
    return nullptr;
}
