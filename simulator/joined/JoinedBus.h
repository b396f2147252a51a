// A socketcand server's bus, joined by the library in place of its simulated
// one (socketcand_remote): the link is the library's socketcand client
// (socketcand/client/SocketcandClient.h), from Open to Close. What a real
// bus reached over a link does is LinkedBus's; here received frames are
// stamped by the server's time with an offset that follows the server's
// clock (ServerStamps.h), so a burst keeps the server's spacing. Every frame
// it carries, received or the library's own, is on the library's clock, so
// that the library's own socketcand clients get one clock on the wire
// whatever the server's clock does.
//
//   JoinedBus bus(config /* socketcand_remote = 192.168.1.20:29536 */, services);
//   bus.Open(sink) -> false after a refused connection, said on the log as
//                     "socketcand 192.168.1.20:29536: connection refused"
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "simulator/bus/LinkedBus.h"
#include "simulator/joined/ServerStamps.h"
#include "simulator/socketcand/client/SocketcandClient.h"

namespace zarnsim {

class JoinedBus : public LinkedBus {
  public:
    // Over TCP, or the transport the services make.
    JoinedBus(const SimConfig& config, const BusServices& services);
    ~JoinedBus() override;

    void Close() override;

  private:
    uint64_t Stamp(const LinkFrame& frame) override;
    uint64_t StampOwn(uint64_t nowNs) override { return m_stamps.Own(nowNs); }
    void SayClockStep();

    ServerStamps m_stamps;
    uint32_t m_steppedConnection = 0; // the connection whose clock step was said
};

} // namespace zarnsim
