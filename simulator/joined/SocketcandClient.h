// The joined bus's socketcand client: a thread of its own from the library's
// Open to its Close connects, says the handshake (ServerSession), hands
// received frames to the ClientExchange and writes the library's frames to
// the server. Nothing here makes the demo's thread wait for the network but
// Start, at most kOpenNs in all (name look-up, connect, handshake; a look-up
// runs on a thread of its own, as it can block longer). A connection lost
// while open is tried again every kRetryNs, a host name looked up again
// meanwhile; the outage and the library's frames that could not be sent go to
// the log, and so do frames dropped while the server does not read. The
// thread sleeps until its socket, a deadline of the link, or the library's
// frames (the ClientExchange wakes it) have something for it. Built on
// Winsock in the DLL and on POSIX sockets natively.
//
//   SocketcandClient client(clock, log, {"192.168.1.20", 29536, "can0"});
//   client.Start(exchange)
//     -> true once "< rawmode >" was answered "< ok >"; false after a refused
//        connection, an "< error … >" answer or 3 s, said on the log as
//        "socketcand 192.168.1.20:29536: <reason>"
//   client.Stop(): the thread has ended, the connection is closed
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "simulator/bus/LinkStart.h"
#include "simulator/joined/ClientExchange.h"
#include "simulator/joined/ServerLink.h"
#include "simulator/platform/SocketThread.h"

namespace zarnsim::socketcand {

class SocketcandClient : public ServerLink {
  public:
    using Clock = std::function<uint64_t()>; // the library's clock, nanoseconds
    using Log = std::function<void(const std::string&)>;
    static constexpr uint64_t kOpenNs = 3'000'000'000;
    static constexpr uint64_t kRetryNs = 1'000'000'000;

    // The server and the bus to open on it.
    struct Target {
        std::string host; // an IPv4 address or a host name
        uint16_t port = 0;
        std::string bus;
    };

    // A host name to its IPv4 address (network order); false when unknown.
    using Resolver = std::function<bool(const std::string& host, uint32_t& ipv4)>;
    // The system's look-up (getaddrinfo).
    static bool LookUpHost(const std::string& host, uint32_t& ipv4);

    // `resolve` looks host names up (LookUpHost unless given; tests give
    // their own), on a thread of its own as a look-up can block.
    SocketcandClient(Clock clock, Log log, Target target, Resolver resolve = {});
    ~SocketcandClient() override;
    SocketcandClient(const SocketcandClient&) = delete;
    SocketcandClient& operator=(const SocketcandClient&) = delete;

    // Joins the bus; waits kOpenNs at most.
    bool Start(ClientExchange& exchange) override;
    void Stop() override;

  private:
    struct Resolved; // the target with its address
    class Loop;

    void Run(Resolved resolved, ClientExchange* exchange, uint64_t openEndNs);

    Clock m_clock;
    Log m_log;
    const Target m_target;
    const Resolver m_resolve;
    net::SocketThread m_thread;
    LinkStart m_start;                    // the thread's word to Start: joined, or why not
    ClientExchange* m_exchange = nullptr; // from Start to Stop
};

} // namespace zarnsim::socketcand
