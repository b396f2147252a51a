// The bus of an slcan adapter on a COM port (slcan = COM5), in place of the
// simulated one: CANable, USBtin, LAWICEL CANUSB and their clones. The port's
// thread (AdapterLink.h) opens the adapter at Open and keeps it until Close;
// the channel is open only while the interface is online at the adapter's
// rate. Received frames already happened: they bypass any bus model, stamped
// by the library's clock at their arrival (with the adapter's own time stamps
// for the spacing of one read's frames). The library's own frames (the
// transmit frame, the periodic request, the tools' frames) go to the adapter
// and are stamped when sent; with slcan_listen_only = 1 they are refused,
// counted and said once. The periodic request's answers are the frames from
// the configured units' identifiers within a window after it, as on a
// joined server's bus.
//
//   AdapterBus bus(config /* slcan = COM5 */, services);
//   bus.Open(sink) -> false when the port does not exist, is in use, or nothing
//                     on it answers V, said as "slcan COM5: <reason>"
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "simulator/adapter/AdapterExchange.h"
#include "simulator/adapter/AdapterLink.h"
#include "simulator/bus/LibraryBus.h"
#include "simulator/bus/RequestSequence.h"
#include "simulator/config/SimConfig.h"

namespace zarnsim {

class AdapterBus : public LibraryBus {
  public:
    // `makePort` makes the port (the system's unless given).
    AdapterBus(const SimConfig& config, const BusServices& services,
               AdapterLink::PortMaker makePort = {});
    ~AdapterBus() override;

    bool Open(BusSink& sink) override;
    void Close() override;
    void GoOnline(uint64_t nowNs, const OnlineRate& rate) override;
    void GoOffline(uint64_t nowNs) override;
    void AdvanceTo(uint64_t nowNs) override;
    uint64_t NextEventNs() const override;
    uint64_t NextSendNs() const override;
    bool SendOwn(const BusFrame& frame, uint64_t nowNs) override;
    void SendToolFrame(const OutsideFrame& frame, uint64_t nowNs) override;
    void SwitchPeriodicRequest(const RequestDefinition* request, uint64_t periodNs,
                               uint64_t nowNs) override;
    BusFigures Figures() const override;

  private:
    // A frame of the library's to the adapter, stamped now and shown as
    // carried; false when it cannot go (listen only, the outbox full).
    bool Carry(const BusFrame& frame, uint64_t nowNs, uint64_t& stampNs);
    void TakeReceived();
    void SendDueRequest(uint64_t nowNs);
    uint64_t Stamp(uint64_t ns);

    const std::string m_name;
    const bool m_listenOnly;
    BusServices m_services;
    AdapterExchange m_exchange;
    AdapterLink m_link;
    bool m_linked = false;
    BusSink* m_sink = nullptr;
    PeriodicRequest m_request;
    RequestSequence m_sequence;
    std::vector<slcan::AdapterFrame> m_received;
    bool m_receiving = false;
    bool m_listenOnlySaid = false;
    uint64_t m_lastStampNs = 0;
    uint64_t m_ownFramesLost = 0;
    uint64_t m_toolFramesLost = 0;
};

} // namespace zarnsim
