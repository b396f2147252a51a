// A socketcand server's bus, joined by the library in place of its simulated
// one (socketcand_remote): the socketcand client connects at Open and keeps
// the connection on a thread of its own until Close (SocketcandClient.h).
// What a real bus reached over a link does is LinkedBus's; here, the link is
// the client behind the ClientExchange, and received frames are stamped by
// the server's time with an offset that follows the server's clock
// (ServerStamps.h), so a burst keeps the server's spacing. Every frame it
// carries, received or the library's own, is on the library's clock, so that
// the library's own socketcand clients get one clock on the wire whatever the
// server's clock does.
//
//   JoinedBus bus(config /* socketcand_remote = 192.168.1.20:29536 */, services);
//   bus.Open(sink) -> false after a refused connection, said on the log as
//                     "socketcand 192.168.1.20:29536: connection refused"
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "simulator/bus/LinkedBus.h"
#include "simulator/joined/ClientExchange.h"
#include "simulator/joined/ServerLink.h"
#include "simulator/joined/ServerStamps.h"

namespace zarnsim {

class JoinedBus : public LinkedBus {
  public:
    // Over `link` when given (a test's stand-in), else the socketcand client.
    JoinedBus(const SimConfig& config, const BusServices& services,
              std::unique_ptr<ServerLink> link = nullptr);
    ~JoinedBus() override;

    bool Open(BusSink& sink) override;
    void Close() override;

  private:
    bool Forward(const CanFrame& frame) override { return m_exchange.Send(frame); }
    void TakeFromLink(std::vector<TimedFrame>& into) override;
    uint64_t StampOwn(uint64_t nowNs) override { return m_stamps.Own(nowNs); }
    void LinkOnline(bool online, bool receiving) override;
    void SayClockStep();

    const std::string m_where; // "HOST:PORT", for what the bus says
    BusServices m_services;
    ClientExchange m_exchange;
    std::unique_ptr<ServerLink> m_link;
    ServerStamps m_stamps;
    std::vector<ServerFrame> m_received;
    uint32_t m_steppedConnection = 0; // the connection whose clock step was said
};

} // namespace zarnsim
