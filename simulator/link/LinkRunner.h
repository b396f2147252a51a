// The one thread and loop of every link to a real bus (a joined socketcand
// server, an slcan adapter), whatever its kind (LinkKind.h): from the
// library's Open to its Close it opens the kind's transport, runs a session
// on it, hands the frames received to the bus and writes the library's, and
// sleeps until it has work (bytes to read, a frame or a channel change from
// the bus, a session's deadline). The first failure tells Open why; a loss
// after that is an outage, tried again every second and said once, and its
// end is said too; the end sums up.
//
//   LinkRunner runner(clock, log, kind);
//   runner.Start(exchange) -> true once the first session is up; false, said as
//                             "socketcand 192.168.1.20:29536: connection refused"
//   ... "slcan COM5: the adapter is gone (a read failed), trying again every second"
//   ... "slcan COM5: back after 2.03 s, 0 of the library's frames could not be sent meanwhile"
//   runner.Stop() -> the session's last writes, the transport closed, the thread ended,
//                    "slcan COM5: left, 120 frames received; …"
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "simulator/link/LinkExchange.h"
#include "simulator/link/LinkKind.h"
#include "simulator/link/LinkStart.h"
#include "simulator/platform/LibraryThread.h"

namespace zarnsim {

class LinkRunner {
  public:
    using Clock = std::function<uint64_t()>; // the library's clock, nanoseconds
    using Log = std::function<void(const std::string&)>;
    static constexpr uint64_t kRetryNs = 1'000'000'000;
    // At least this often the transport is asked whether it is still there.
    static constexpr uint64_t kAliveCheckNs = 1'000'000'000;

    // On the kind's transport unless `makeTransport` is given.
    LinkRunner(Clock clock, Log log, LinkKind& kind, net::TransportMaker makeTransport = {});
    ~LinkRunner();
    LinkRunner(const LinkRunner&) = delete;
    LinkRunner& operator=(const LinkRunner&) = delete;

    // Waits the kind's OpenNs at most for the first session to be up.
    bool Start(LinkExchange& exchange);
    void Stop();

  private:
    class Loop;

    void Say(const std::string& text) const;

    Clock m_clock;
    Log m_log;
    LinkKind& m_kind;
    net::TransportMaker m_makeTransport;
    std::unique_ptr<net::LinkTransport> m_transport; // from Start to Stop
    LinkExchange* m_exchange = nullptr;              // from Start to Stop
    net::LibraryThread m_thread;
    std::atomic<bool> m_stop{false};
    LinkStart m_start; // the thread's word to Start: up, or why not
};

} // namespace zarnsim
