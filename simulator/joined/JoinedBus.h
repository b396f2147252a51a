// A socketcand server's bus, joined by the library in place of its simulated
// one (socketcand_remote): the socketcand client connects at Open and keeps
// the connection on a thread of its own until Close. Received frames already
// happened on that bus, so they bypass any bus model and keep the server's
// spacing (ServerStamps.h); the library's own frames (the transmit frame, the
// periodic request, the tools' frames) go to the server and are stamped when
// sent, on the same clock. The periodic request's answers are the frames from
// the configured units' identifiers within a window after it. Nothing here
// waits for the network: the client's thread does, behind the ClientExchange.
//
//   JoinedBus bus(config /* socketcand_remote = 192.168.1.20:29536 */, services);
//   bus.Open(sink) -> false after a refused connection, said on the log as
//                     "socketcand 192.168.1.20:29536: connection refused"
// Every frame it carries, received or its own, is stamped on the library's
// clock, so that the library's own socketcand clients get one clock on the
// wire whatever the server's clock does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "simulator/bus/LibraryBus.h"
#include "simulator/bus/RequestSequence.h"
#include "simulator/config/SimConfig.h"
#include "simulator/joined/ClientExchange.h"
#include "simulator/joined/ServerLink.h"
#include "simulator/joined/ServerStamps.h"
#include "simulator/joined/SocketcandClient.h"

namespace zarnsim {

class JoinedBus : public LibraryBus {
  public:
    // Over `link` when given (a test's stand-in), else the socketcand client.
    JoinedBus(const SimConfig& config, const BusServices& services,
              std::unique_ptr<ServerLink> link = nullptr);
    ~JoinedBus() override;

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
    // Sends a frame of the library's own to the server; stamped now and shown
    // as carried. False when the client's outbox is full.
    bool Carry(const BusFrame& frame, uint64_t nowNs, uint64_t& stampNs);
    // The frames received so far, stamped in their own order before any
    // frame of the library's is stamped now.
    void TakeReceived();
    void SendDueRequest(uint64_t nowNs);
    void SayClockStep();

    const std::string m_where; // "HOST:PORT", for what the bus says
    BusServices m_services;
    ClientExchange m_exchange;
    std::unique_ptr<ServerLink> m_link;
    BusSink* m_sink = nullptr;
    ServerStamps m_stamps;
    PeriodicRequest m_request;
    RequestSequence m_sequence;
    std::vector<ServerFrame> m_received;
    bool m_receiving = false;
    uint32_t m_steppedConnection = 0; // the connection whose clock step was said
    uint64_t m_ownFramesLost = 0;
    uint64_t m_toolFramesLost = 0;
};

} // namespace zarnsim
