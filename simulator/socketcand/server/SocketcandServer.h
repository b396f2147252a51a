// The socketcand server (raw mode over TCP): a listening socket on the
// configured address and its clients, served on a thread of its own from the
// library's Open to its Close, so that neither the bus nor the demo ever waits
// for a client. Each batch of frames the bus published is written to the
// clients at once on the bus's side (never waiting for a socket); the thread
// sleeps until a socket has something (a client, what had to wait for a
// socket) or Stop. Built on Winsock in the DLL and on POSIX sockets natively.
//
//   SocketcandServer server(clock, log);
//   server.Start(config /* socketcand = 127.0.0.1:29536 */, exchange) -> true
//   ... python-can: Bus(interface="socketcand", host="127.0.0.1", port=29536, channel="zarn0")
//   server.Stop(): the thread has ended and the port is free again
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "simulator/bus/ToolsAccess.h"
#include "simulator/platform/SocketThread.h"

namespace zarnsim::socketcand {

class SocketcandServer : public ToolsAccess {
  public:
    using Clock = std::function<uint64_t()>; // the bus's clock, nanoseconds
    using Log = std::function<void(const std::string&)>;

    SocketcandServer(Clock clock, Log log);
    ~SocketcandServer() override;
    SocketcandServer(const SocketcandServer&) = delete;
    SocketcandServer& operator=(const SocketcandServer&) = delete;

    bool Start(const SimConfig& config, ToolsExchange& exchange) override;
    void Stop() override;

    // The port listened on (useful when the configuration asked for any).
    uint16_t Port() const { return m_port; }

  private:
    class Loop;

    Clock m_clock;
    Log m_log;
    net::SocketThread m_thread;
    ToolsExchange* m_exchange = nullptr; // from Start to Stop
    std::unique_ptr<Loop> m_loop;        // from Start to Stop
    uint16_t m_port = 0;
};

} // namespace zarnsim::socketcand
