// The bus of an slcan adapter on a COM port (slcan = COM5), in place of the
// simulated one: CANable, USBtin, LAWICEL CANUSB and their clones. The port's
// thread (AdapterLink.h) opens the adapter at Open and keeps it until Close;
// the channel is open only while the interface is online at the adapter's
// rate. What a real bus reached over a link does is LinkedBus's; here the
// link is the port's thread behind the AdapterExchange, received frames are
// stamped by the library's clock at their arrival (with the adapter's own
// time stamps for the spacing of one read's frames), and with
// slcan_listen_only = 1 the library's own frames are refused, counted and
// said once.
//
//   AdapterBus bus(config /* slcan = COM5 */, services);
//   bus.Open(sink) -> false when the port does not exist, is in use, or nothing
//                     on it answers V, said as "slcan COM5: <reason>"
#pragma once

#include <string>
#include <vector>

#include "simulator/adapter/AdapterExchange.h"
#include "simulator/adapter/AdapterLink.h"
#include "simulator/bus/LinkedBus.h"

namespace zarnsim {

class AdapterBus : public LinkedBus {
  public:
    // `makePort` makes the port (the system's unless given).
    AdapterBus(const SimConfig& config, const BusServices& services,
               AdapterLink::PortMaker makePort = {});
    ~AdapterBus() override;

    bool Open(BusSink& sink) override;
    void Close() override;

  private:
    bool Forward(const CanFrame& frame) override;
    void TakeFromLink(std::vector<TimedFrame>& into) override;
    uint64_t StampOwn(uint64_t nowNs) override { return Stamp(nowNs); }
    void LinkOnline(bool online, bool receiving) override;
    uint64_t Stamp(uint64_t ns);

    const std::string m_name;
    const bool m_listenOnly;
    BusServices m_services;
    AdapterExchange m_exchange;
    AdapterLink m_link;
    bool m_linked = false;
    std::vector<slcan::AdapterFrame> m_received;
    bool m_listenOnlySaid = false;
    uint64_t m_lastStampNs = 0;
};

} // namespace zarnsim
