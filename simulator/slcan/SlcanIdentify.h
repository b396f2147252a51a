// Which firmware family an slcan adapter runs, from its answers to the
// read-only probes: V first, then, where V leaves it open, v or N (a bare N:
// N with digits writes the serial number to flash on some). Never a command
// that stores a setting, never a bare CR (the stock CANables repeat their
// last command on it), never F or L (filters and bus-load reports on
// CANable 2.5).
//
//   V "8ca5d39 https://github.com/normaldotcom/canable-fw.git"
//                                   -> {Canable1}, build "8ca5d39"
//   V "b158aa7 github.com/normaldotcom/canable2-fw.git"  -> {Canable2}, build "b158aa7"
//   V "1a2b3c4 https://gitlab.example/fw.git"  -> {Canable1, Canable2}: the remote does not tell
//   V "VL2K4"                       -> {CanableVl2k}, build "VL2K4"
//   V "VL2K0", v not asked          -> {CanableVl2k, Canable2Kai}; NextSlcanProbe -> 'v'
//   V "+Board: MKS\tMCU: ...\tSlcan: 105\t..." -> {Canable25}, build "Slcan 105"
//   V "WeAct Studio V1.0.0.3_1a2b3c4d"  -> {WeActUsb2CanFd}, build "V1.0.0.3"
//   V "V0100", v "v0108"            -> {Usbtin}, build "V0100 v0108"
//   V "V1013", v "V1013"            -> {ArduinoCanbusMonitor}
//   V "V1013", v BEL                -> {Lawicel}
//   V "V1013", v no answer          -> {Lawicel, ArduinoCanbusMonitor}
//   V "V1010", v "v0107"            -> {ArduinoCanHacker}
//   V "V1234", N "N1234"            -> {ArduinoSlcanuino}
//   V "V2020"                       -> {Lawicel}, build "V2020" (LAWICEL's form)
//   V "hello"                       -> {} (not recognised), build "hello"
//   V no answer, or BEL             -> {} (not recognised), build ""
//
// Not recognised, an adapter is driven by LAWICEL's rules (Rules()), but is
// not trusted to listen only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "simulator/slcan/SlcanFamily.h"

namespace zarnsim::slcan {

struct SlcanProbeAnswer {
    enum class Kind : uint8_t {
        NotAsked,
        Nothing, // asked; no answer in the time given
        Refused, // BEL
        Line,    // a line, without its CR (empty: a bare CR)
    };
    Kind kind = Kind::NotAsked;
    std::string line;

    static SlcanProbeAnswer Text(std::string_view line) { return {Kind::Line, std::string(line)}; }
    static SlcanProbeAnswer NoAnswer() { return {Kind::Nothing, {}}; }
    static SlcanProbeAnswer Bel() { return {Kind::Refused, {}}; }
    bool Is(std::string_view text) const { return kind == Kind::Line && line == text; }
};

struct SlcanProbeAnswers {
    SlcanProbeAnswer version; // V
    SlcanProbeAnswer details; // v
    SlcanProbeAnswer serial;  // N
};

struct SlcanIdentification {
    SlcanFamilySet candidates; // empty: not recognised
    std::string build;         // what names the build or version, for people

    bool Recognised() const { return !candidates.Empty(); }
    // The families whose rules drive the adapter: LAWICEL's when not recognised.
    SlcanFamilySet Rules() const;
    // How it listens only, if it surely can: every candidate alike; never
    // when not recognised (another firmware's L may open normally).
    SlcanListenOnly ListenOnly() const;
};

SlcanIdentification IdentifySlcanFamily(const SlcanProbeAnswers& answers);

// The read-only probe that would narrow the answers so far ('v' or 'N'), or
// none: V "V1013" -> 'v'; V "V1234" -> 'N'; V "VL2K0" -> 'v'; V "V0100" ->
// 'v' (its firmware version); a stock CANable's text -> none (v and N get
// nothing there); V "V1013", v asked -> none.
std::optional<char> NextSlcanProbe(const SlcanProbeAnswers& answers);

} // namespace zarnsim::slcan
