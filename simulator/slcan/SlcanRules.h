// How the library drives an slcan adapter once it knows its family
// (SlcanIdentify.h): whether to await answers, how to listen only, whether
// and how to read the status flags, what the time stamps count. Where the
// identification leaves several candidates, each takes the most cautious
// answer of them all; an adapter not recognised gets LAWICEL's, but is
// never trusted to listen only.
//
//   RulesOf({Canable1})  -> answers false, listen-only Impossible, no status, stamps LAWICEL's
//   RulesOf({Usbtin})    -> answers, L, status States (bus off 0x80), stamps ms 0..60000
//   RulesOf({CanableVl2k}) -> answers, L, status Events, f asked, 8-digit stamps µs
//   RulesOf({Lawicel, ArduinoCanbusMonitor}) -> answers, Impossible, no status
//       (events vs states), 8-digit stamps of a count not known
//   RulesOf({} "hello") -> LAWICEL's: answers, Impossible, status Events
#pragma once

#include <optional>

#include "simulator/slcan/SlcanFamily.h"
#include "simulator/slcan/SlcanIdentify.h"

namespace zarnsim::slcan {

struct SlcanRules {
    SlcanFamilySet families;  // whose rules: LAWICEL's when not recognised
    bool answers = true;      // CR/BEL to each command: answers awaited
    bool answersClose = true; // C answered, also on a closed channel (CANable 2.5's never is)
    SlcanListenOnly listenOnly = SlcanListenOnly::Impossible;
    std::optional<SlcanStatusLayout> status; // nullopt: F is never sent
    bool namesNodeState = false;             // f names the bus state (VL2K)
    SlcanStampFormat stamp4{4, 60000, 1000}; // what 4 stamp digits count
    SlcanStampFormat stamp8{8, 0, 1000000};  // and 8 (wrap 0: not known)
};

SlcanRules RulesOf(const SlcanIdentification& identification);

// The rules before the adapter is known: every command's answer awaited,
// LAWICEL's stamps.
SlcanRules OpeningRules();

} // namespace zarnsim::slcan
