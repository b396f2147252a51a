// The bus of an slcan adapter on a COM port (slcan = COM5), in place of the
// simulated one: CANable, USBtin, LAWICEL CANUSB and their clones. The link
// is the adapter on its port (slcan/SlcanAdapter.h), from Open to Close; the
// channel is open only while the interface is online at the adapter's rate.
// What a real bus reached over a link does is LinkedBus's; here received
// frames come stamped by the library's clock at their arrival (with the
// adapter's own time stamps for the spacing of one read's frames), and with
// slcan_listen_only = 1 the library's own frames are refused, counted and
// said once.
//
//   AdapterBus bus(config /* slcan = COM5 */, services);
//   bus.Open(sink) -> false when the port does not exist, is in use, or nothing
//                     on it answers V, said as "slcan COM5: <reason>"
#pragma once

#include <cstdint>
#include <string>

#include "simulator/bus/LinkedBus.h"
#include "simulator/slcan/SlcanAdapter.h"

namespace zarnsim {

class AdapterBus : public LinkedBus {
  public:
    // On the system's port, or the transport the services make.
    AdapterBus(const SimConfig& config, const BusServices& services);

  private:
    bool Forward(const CanFrame& frame) override;
    uint64_t Stamp(const LinkFrame& frame) override { return Clamp(frame.receivedNs); }
    uint64_t StampOwn(uint64_t nowNs) override { return Clamp(nowNs); }
    uint64_t Clamp(uint64_t ns);

    const bool m_listenOnly;
    bool m_listenOnlySaid = false;
    uint64_t m_lastStampNs = 0;
};

} // namespace zarnsim
