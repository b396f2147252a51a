// A server of the tests' own on a free loopback port, on Winsock under Wine
// and on POSIX sockets natively (sockets started by the test): a listener
// that accepts nothing (a server that never greets; gone once destroyed, a
// port that refuses), and a scripted server whose thread runs a script for
// each connection in turn, speaking the protocol as the test wants.
//
//   ScriptedServer server([](ScriptedConnection& c, int number) {
//       if (c.Handshake()) { c.Send("< frame 123 1.0 AA >"); }
//   });                     // returning from the script closes the connection
//   "socketcand_remote = 127.0.0.1:" + std::to_string(server.Port())
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "simulator/platform/Sockets.h"

namespace zarnsim::test {

// Listens on 127.0.0.1 at a free port; the kernel completes connections in
// its backlog, so a client connects and then hears nothing.
class LoopbackListener {
  public:
    // On 127.0.0.1 at a free port, or at the address and port given (any
    // 127.x.y.z is loopback on Linux); `receiveBuffer` bytes for the
    // connections' receive buffers when not 0.
    explicit LoopbackListener(const char* address = "127.0.0.1", uint16_t port = 0,
                              int receiveBuffer = 0);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    uint16_t Port() const { return m_port; }
    net::Socket Socket() const { return m_socket; }

  private:
    net::Socket m_socket;
    uint16_t m_port = 0;
};

// One accepted connection, as a script sees it.
class ScriptedConnection {
  public:
    explicit ScriptedConnection(net::Socket socket) : m_socket(socket) {}
    void Send(const std::string& text);
    // Receives until `text` came or `seconds` passed; true when it came.
    bool Await(const std::string& text, int seconds = 10);
    // Receives for `milliseconds`, keeping what came; false when the
    // connection ended.
    bool Listen(int milliseconds);
    // The handshake as socketcand answers it, for the bus `bus`.
    bool Handshake(const std::string& bus = "can0");
    const std::string& Heard() const { return m_heard; }

  private:
    bool ReceiveAWhile();

    net::Socket m_socket;
    std::string m_heard;
};

// A tool of the tests' own connected to a socketcand server on loopback,
// reading without blocking.
class ToolClient {
  public:
    explicit ToolClient(uint16_t port);
    ~ToolClient();
    ToolClient(const ToolClient&) = delete;
    ToolClient& operator=(const ToolClient&) = delete;
    bool Connected() const { return m_connected; }
    void Send(const std::string& text);
    // Everything received so far.
    const std::string& Text();
    // Whether the server has closed the connection (seen by Text).
    bool Closed() const { return m_closed; }

  private:
    net::Socket m_socket;
    bool m_connected = false;
    bool m_closed = false;
    std::string m_text;
};

class ScriptedServer {
  public:
    // Runs for each connection with its number from 0; returning closes it.
    using Script = std::function<void(ScriptedConnection&, int)>;
    explicit ScriptedServer(Script script, const char* address = "127.0.0.1", uint16_t port = 0,
                            int receiveBuffer = 0);
    ~ScriptedServer();
    uint16_t Port() const { return m_listener.Port(); }
    bool Stopping() const { return m_stop; }

  private:
    void Run();

    Script m_script;
    LoopbackListener m_listener;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace zarnsim::test
