// The status flags read by each family's layout, the events' text, and the
// bus state in a VL2K firmware's f answer.
#include "simulator/slcan/SlcanFamilyStatus.h"

#include <gtest/gtest.h>

namespace zarnsim::slcan {
namespace {

using Id = SlcanFamilyId;

TEST(SlcanFamilyStatus, TheSameByteByEachFamilysLayout) {
    struct Case {
        const char* name;
        Id family;
        uint8_t flags;
        uint8_t events;
        const char* text;
    };
    const Case cases[] = {
        // LAWICEL: the SJA1000's interrupt flags, events; no bus-off bit.
        {"LAWICEL, a bus off as it begins", Id::Lawicel, 0xA4,
         kEventBusError | kEventErrorPassive | kEventErrorWarning,
         "error passive, error warning, bus error"},
        {"LAWICEL, overrun (receive FIFO full, data overrun)", Id::Lawicel, 0x09, kEventOverrun,
         "overrun"},
        {"LAWICEL, arbitration lost and transmit FIFO full", Id::Lawicel, 0x42, 0, "no errors"},
        // VL2K: events, cleared by each answer; the same bits, no bus off.
        {"VL2K, a bus off as it begins", Id::CanableVl2k, 0xA4,
         kEventBusError | kEventErrorPassive | kEventErrorWarning,
         "error passive, error warning, bus error"},
        {"VL2K, its USB buffer full", Id::CanableVl2k, 0x01, kEventOverrun, "overrun"},
        {"VL2K, a refused frame (CAN transmit queue full)", Id::CanableVl2k, 0x02, 0, "no errors"},
        // USBtin: states, bus off in bit 7.
        {"USBtin, bus off", Id::Usbtin, 0xA4,
         kEventBusOff | kEventErrorPassive | kEventErrorWarning,
         "bus off, error passive, error warning"},
        {"USBtin, error passive", Id::Usbtin, 0x24, kEventErrorPassive | kEventErrorWarning,
         "error passive, error warning"},
        {"USBtin, an overrun latched", Id::Usbtin, 0x08, kEventOverrun, "overrun"},
        // The sketch: the MCP2515's register masked with F8.
        {"the sketch, bus off", Id::ArduinoCanbusMonitor, 0x30, kEventBusOff | kEventErrorPassive,
         "bus off, error passive"},
        {"the sketch, receive error passive", Id::ArduinoCanbusMonitor, 0x08, kEventErrorPassive,
         "error passive"},
        {"the sketch, overrun", Id::ArduinoCanbusMonitor, 0x80, kEventOverrun, "overrun"},
        // No status: whatever comes is not read.
        {"slcanuino's constant F12", Id::ArduinoSlcanuino, 0x12, 0, "no errors"},
        {"a stock CANable", Id::Canable1, 0xFF, 0, "no errors"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint8_t events = DecodeSlcanStatus(Family(c.family).status, c.flags);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(SlcanStatusText(events), c.text);
    }
    EXPECT_EQ(SlcanStatusText(0x1F), "bus off, error passive, error warning, overrun, bus error");
}

TEST(SlcanFamilyStatus, TheNodeStateOfVl2ksF) {
    struct Case {
        const char* line;
        std::optional<SlcanNodeState> state;
    };
    const Case cases[] = {
        {"f: node_sts=BUS_OFF, last_err_code=_ACK, err_cnt_tx_rx=[0xF8, 0x00], "
         "est_bus_load_percent=00",
         SlcanNodeState::BusOff},
        {"f: node_sts=ER_PSSV, last_err_code=STUF, err_cnt_tx_rx=[0x80, 0x00], "
         "est_bus_load_percent=12",
         SlcanNodeState::ErrorPassive},
        {"f: node_sts=ER_ACTV, last_err_code=NONE, err_cnt_tx_rx=[0x00, 0x00], "
         "est_bus_load_percent=00",
         SlcanNodeState::ErrorActive},
        {"f: node_sts=ER_ACTV", SlcanNodeState::ErrorActive},
        {"f: node_sts=BUS_OFFX, last", std::nullopt},
        {"f: node_sts=BUS", std::nullopt},
        {"F00", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ParseSlcanNodeState(c.line), c.state);
    }
}

} // namespace
} // namespace zarnsim::slcan
