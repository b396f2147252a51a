// A TCP connection to a server (a socketcand server joined by the library),
// as a link's transport: non-blocking, woken through a wake socket, a host
// name looked up on a thread of its own and, while the link is down, looked
// up again (one look-up at a time, the last address tried meanwhile), so a
// server that comes back at another address is found. Winsock in the DLL,
// POSIX sockets natively.
//
//   TcpTransport tcp(clock, {"pi.local", 29536});
//   tcp.Prepare() -> ""; tcp.Open(t, t + 3 s, stop) -> "" once connected, else
//   "unknown host name", "the name look-up took longer than 3 s",
//   "connection refused", "cannot connect (error 10060)", "no connection within 3 s"
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "simulator/platform/HostLookUp.h"
#include "simulator/platform/LinkTransport.h"
#include "simulator/platform/PendingWrite.h"
#include "simulator/platform/Sockets.h"
#include "simulator/platform/WakeSocket.h"

namespace zarnsim::net {

class TcpTransport : public LinkTransport {
  public:
    using Clock = std::function<uint64_t()>; // the library's clock, nanoseconds
    struct Target {
        std::string host; // an IPv4 address or a host name
        uint16_t port = 0;
    };

    // `resolve` looks host names up (LookUpHost unless given; tests give
    // their own).
    TcpTransport(Clock clock, Target target, Resolver resolve = {});
    ~TcpTransport() override;
    TcpTransport(const TcpTransport&) = delete;
    TcpTransport& operator=(const TcpTransport&) = delete;

    std::string Prepare() override;
    std::string Open(uint64_t nowNs, uint64_t deadlineNs, const StopAsked& stopAsked) override;
    void Close() override;
    Event Wait(uint64_t waitNs) override;
    int Read(char* buffer, size_t size) override;
    bool ReadyToWrite() const override { return m_out.Idle(); }
    bool Write(const char* data, size_t size) override;
    bool Alive() override { return m_socket != kNoSocket; }
    void Wake() override { m_wake.Wake(); }

  private:
    std::string FindAddress(uint64_t nowNs, uint64_t deadlineNs);
    // Waits up to waitNs for the socket or a wake-up: while connecting for
    // it to be writable, else readable, and writable too while a write is
    // under way.
    struct Seen {
        bool readable = false;
        bool writable = false;
        bool failed = false;
        bool woken = false;
    };
    Seen Select(uint64_t waitNs, bool connecting);
    // Writes what the socket takes without blocking, then `next`'s piece.
    bool Flush(const PendingWrite::NextPiece& next);

    Clock m_clock;
    const Target m_target;
    const Resolver m_resolve;
    SocketsInUse m_sockets;
    WakeSocket m_wake;
    bool m_isName = false;
    bool m_haveAddress = false;
    uint32_t m_address = 0;               // network order
    std::shared_ptr<HostLookUp> m_lookup; // a name looked up again, while down
    Socket m_socket = kNoSocket;
    PendingWrite m_out; // what a write left to go out
};

} // namespace zarnsim::net
