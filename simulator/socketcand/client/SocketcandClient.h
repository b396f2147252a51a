// The library as a client of a socketcand server, as a kind of link
// (link/LinkRunner.h runs it): a TCP connection to the server
// (platform/TcpTransport.h) and on each one the handshake and raw mode
// (ServerSession.h). Reconnected every second after a loss; what the
// sessions skipped and dropped is summed at the end.
//
//   SocketcandClient client(clock, {"192.168.1.20", 29536, "can0"});
//   LinkRunner(clock, log, client).Start(exchange)
//     -> true once "< rawmode >" was answered "< ok >"; false after a refused
//        connection, an "< error … >" answer or 3 s, said on the log as
//        "socketcand 192.168.1.20:29536: <reason>"
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "simulator/link/LinkKind.h"
#include "simulator/platform/TcpTransport.h"
#include "simulator/socketcand/client/ServerSession.h"

namespace zarnsim::socketcand {

class SocketcandClient : public LinkKind {
  public:
    using Clock = std::function<uint64_t()>; // the library's clock, nanoseconds

    // The server and the bus to open on it.
    struct Target {
        std::string host; // an IPv4 address or a host name
        uint16_t port = 0;
        std::string bus;
    };

    // Over a TCP connection to the target; `resolve` looks host names up
    // (the system's unless given).
    SocketcandClient(Clock clock, Target target, net::Resolver resolve = {});

    std::string Name() const override { return "socketcand " + m_where; }
    std::string LossText(const std::string& reason) const override {
        return "connection lost (" + reason + ")";
    }
    std::string DownText() const override { return "the connection down"; }
    std::unique_ptr<net::LinkTransport> MakeTransport() override;
    std::unique_ptr<LinkSession> NewSession(uint64_t nowNs, uint64_t upByNs,
                                            uint32_t number) override;
    std::string SummaryPart() const override;

  private:
    Clock m_clock;
    const Target m_target;
    const std::string m_where; // "HOST:PORT" as configured
    net::Resolver m_resolve;
    ClientTally m_tally;
};

} // namespace zarnsim::socketcand
