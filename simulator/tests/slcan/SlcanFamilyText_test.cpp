// What the library says of the adapter it identified, and of the families
// that can listen only.
#include "simulator/slcan/SlcanFamilyText.h"

#include <gtest/gtest.h>

namespace zarnsim::slcan {
namespace {

using Id = SlcanFamilyId;

TEST(SlcanFamilyText, WhatIsSaidAtOpen) {
    struct Case {
        SlcanIdentification identification;
        const char* text;
    };
    const Case cases[] = {
        {{{Id::Canable1}, "8ca5d39"},
         "CANable 1.x firmware (8ca5d39): answers only V; cannot listen only; no status flags"},
        {{{Id::Canable2}, "b158aa7"},
         "CANable 2.x firmware (b158aa7): answers only V; cannot listen only; no status flags"},
        {{{Id::Canable1, Id::Canable2}, "1a2b3c4"},
         "CANable 1.x firmware or CANable 2.x firmware (1a2b3c4): answers only V; cannot listen "
         "only; no status flags; S7, S9 not used (they differ between these)"},
        {{{Id::CanableVl2k}, "VL2K4"},
         "CANable 2 VL2K firmware (VL2K4): answers each command; listens only with L; status "
         "flags as events, no bus-off bit (f names the bus state)"},
        {{{Id::Canable25}, "Slcan 105"},
         "CANable 2.5 firmware (Slcan 105): answers each command; listens only with M1 then O; "
         "no status flags"},
        {{{Id::Canable25, Id::Canable25Early}, ""},
         "CANable 2.5 firmware: may answer only V; listens only with M1 then O; no status flags"},
        {{{Id::Usbtin}, "V0100 v0108"},
         "USBtin (V0100 v0108): answers each command; listens only with L; status flags as "
         "states, bus off in bit 7"},
        {{{Id::Lawicel}, "V1013"},
         "LAWICEL CANUSB (V1013): answers each command; listens only with L; status flags as "
         "events, no bus-off bit"},
        {{{Id::ArduinoCanbusMonitor}, "V1013"},
         "Arduino sketch arduino-canbus-monitor (V1013): answers each command; cannot listen "
         "only; status flags as states, bus off in bit 5"},
        {{{Id::Lawicel, Id::ArduinoCanbusMonitor}, "V1013"},
         "LAWICEL CANUSB or Arduino sketch arduino-canbus-monitor (V1013): answers each command; "
         "cannot listen only; status flags not read (they differ between these); S7, S9 not used "
         "(they differ between these)"},
        {{{Id::ArduinoCanHacker}, "V1010"},
         "Arduino sketch CanHacker (V1010): answers each command; listens only with L then O; no "
         "status flags"},
        {{{}, "hello"},
         "not recognised (\"hello\"), driven by LAWICEL's rules: answers each command; cannot "
         "listen only; status flags as events, no bus-off bit"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DescribeSlcanAdapter(c.identification, RulesOf(c.identification)), c.text);
    }
}

TEST(SlcanFamilyText, TheFamiliesThatListenOnly) {
    EXPECT_EQ(SlcanListenOnlyFamiliesText(),
              "CANable 2 VL2K firmware (L), CANable 2 canable2kai firmware (L), CANable 2.5 "
              "firmware (M1 then O), WeAct USB2CANFD firmware (M1 then O), USBtin (L), LAWICEL "
              "CANUSB (L), Arduino sketch CanHacker (L then O)");
    EXPECT_EQ(std::string(SlcanListenOnlyCommands(SlcanListenOnly::Impossible)), "");
}

} // namespace
} // namespace zarnsim::slcan
