// An slcan adapter's status read as its family means it (SlcanFamilyStatus.h),
// and what of it is said, after "ZARNAPI simulator: slcan COM5: ".
//
// Flags that are states (USBtin, the Arduino sketch arduino-canbus-monitor)
// are said when they change, back to "no errors" too; a bus off that lasts is
// said once:
//   F00 -> ""; FA4 -> "bus status: bus off, error passive, error warning (FA4)";
//   FA4 -> ""; F00 -> "bus status: no errors (F00)"
// Flags that are events since the last read (LAWICEL, the VL2K firmware)
// say nothing of the bus's state now: each event is said the first time it
// is seen, its later ones counted for the close, and a quiet answer says
// nothing (never "no errors": a VL2K firmware answers F00 while its bus off
// lasts):
//   FA4 -> "bus status: error passive, error warning, bus error (FA4)";
//   F00 -> ""; F80 -> "" (bus error counted again)
// Where the family names its bus state (VL2K's f), f is asked after an
// event and while the state is not error active; a change is said:
//   "f: node_sts=BUS_OFF, ..." -> "bus state: bus off (f: node_sts=BUS_OFF)"
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "simulator/slcan/SlcanFamily.h"
#include "simulator/slcan/SlcanFamilyStatus.h"

namespace zarnsim::slcan {

class SlcanStatusWatch {
  public:
    SlcanStatusWatch(const SlcanStatusLayout& layout, bool namesNodeState);

    // An answer to F: what to say ("" for nothing).
    std::string ReadFlags(uint8_t flags);
    // Whether f is to be asked now.
    bool WantsNodeState() const;
    // An answer to f (ParseSlcanNodeState): what to say ("" for nothing).
    std::string ReadNodeState(SlcanNodeState state);
    // Online again: the channel opened afresh, its state told afresh.
    void Restart();

    // The events of the last answer (SlcanStatusEvent bits; 0 after Restart).
    uint8_t Events() const { return m_events; }
    // "status events seen again: bus error 12, error passive 3"; "" for none.
    std::string RepeatsText() const;

  private:
    SlcanStatusLayout m_layout;
    bool m_namesNodeState;
    uint8_t m_events = 0;
    uint8_t m_said = 0; // Events: those said already
    std::array<uint64_t, 8> m_repeats{};
    SlcanNodeState m_nodeState = SlcanNodeState::ErrorActive;
};

} // namespace zarnsim::slcan
