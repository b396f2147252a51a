// The library joined to a remote socketcand server's bus: a thread of its own
// from the library's Open to its Close connects, says the handshake
// (RemoteSession), hands received frames to the RemoteExchange and writes the
// library's frames to the server. Nothing here makes the demo's thread wait
// for the network but Start, at most kOpenNs in all (name look-up, connect,
// handshake; a look-up runs on a thread of its own, as it can block longer).
// A connection lost while open is tried again every kRetryNs; the outage and
// the library's frames that could not be sent go to the log. Built on Winsock
// in the DLL and on POSIX sockets natively.
//
//   SocketcandClient client(clock, log);
//   client.Start(config /* socketcand_remote = 192.168.1.20:29536 */, exchange)
//     -> true once "< rawmode >" was answered "< ok >"; false after a refused
//        connection, an "< error … >" answer or 3 s, said on the log as
//        "socketcand 192.168.1.20:29536: <reason>"
//   client.Stop(): the thread has ended, the connection is closed
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "simulator/core/RemoteBus.h"
#include "simulator/socketcand/SocketThread.h"

namespace zarnsim::socketcand {

class SocketcandClient : public RemoteBus {
  public:
    using Clock = std::function<uint64_t()>; // the bus's clock, nanoseconds
    using Log = std::function<void(const std::string&)>;
    static constexpr uint64_t kOpenNs = 3'000'000'000;
    static constexpr uint64_t kRetryNs = 1'000'000'000;

    SocketcandClient(Clock clock, Log log);
    ~SocketcandClient() override;
    SocketcandClient(const SocketcandClient&) = delete;
    SocketcandClient& operator=(const SocketcandClient&) = delete;

    bool Start(const SimConfig& config, RemoteExchange& exchange) override;
    void Stop() override;

  private:
    enum class Outcome { Waiting, Joined, Failed };
    struct Target;

    void Run(Target target, RemoteExchange* exchange, uint64_t openEndNs);
    void Tell(Outcome outcome, std::string reason);

    Clock m_clock;
    Log m_log;
    SocketThread m_thread;
    std::mutex m_lock;
    std::condition_variable m_told;
    Outcome m_outcome = Outcome::Waiting;
    std::string m_failReason;
};

} // namespace zarnsim::socketcand
