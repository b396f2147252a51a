// The status flags of an slcan adapter (its answer to F) read by its
// family's layout, into named events, and the bus state a VL2K firmware
// names in its answer to f.
//
// The same byte means different things: F30 is "bus off" (and transmit
// error passive) from the Arduino sketch arduino-canbus-monitor, "error
// passive" and an unused bit by LAWICEL's names; FA4 from USBtin is a bus
// off that lasts, from LAWICEL or VL2K a bus error, an error-passive change
// and a warning change, reported once (those have no bus-off bit):
//
//   DecodeSlcanStatus(ArduinoCanbusMonitor's layout, 0x30) -> kEventBusOff | kEventErrorPassive
//   DecodeSlcanStatus(Usbtin's layout, 0xA4)     -> kEventBusOff | kEventErrorPassive |
//   kEventErrorWarning DecodeSlcanStatus(Lawicel's layout, 0xA4)    -> kEventBusError |
//   kEventErrorPassive | kEventErrorWarning DecodeSlcanStatus(Lawicel's layout, 0x42)    -> 0
//   (arbitration lost, transmit FIFO full) SlcanStatusText(kEventBusOff | kEventErrorPassive) ->
//   "bus off, error passive" SlcanStatusText(0)                            -> "no errors"
//
//   ParseSlcanNodeState("f: node_sts=BUS_OFF, last_err_code=_ACK, err_cnt_tx_rx=[0xF8, 0x00],
//                        est_bus_load_percent=00")  -> BusOff
//   ParseSlcanNodeState("F00")                     -> nullopt
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "simulator/slcan/SlcanFamily.h"

namespace zarnsim::slcan {

enum SlcanStatusEvent : uint8_t {
    kEventBusOff = 0x01,
    kEventErrorPassive = 0x02, // a family of events: entered or left
    kEventErrorWarning = 0x04, // a family of events: entered or left
    kEventOverrun = 0x08,      // received frames lost
    kEventBusError = 0x10,
};

// The events the flags byte names in this layout (0 for a layout of kind None).
uint8_t DecodeSlcanStatus(const SlcanStatusLayout& layout, uint8_t flags);

// "bus off, error passive, error warning, overrun, bus error" (those
// present, in that order); "no errors" for none.
std::string SlcanStatusText(uint8_t events);

enum class SlcanNodeState : uint8_t { ErrorActive, ErrorPassive, BusOff };

// The node state of a VL2K firmware's f answer ("node_sts=ER_ACTV",
// "ER_PSSV", "BUS_OFF"); nullopt for any other line.
std::optional<SlcanNodeState> ParseSlcanNodeState(std::string_view line);
// The firmware's word for a state ("BUS_OFF"), and the state said ("bus off").
const char* SlcanNodeStateWord(SlcanNodeState state);
const char* SlcanNodeStateName(SlcanNodeState state);

} // namespace zarnsim::slcan
