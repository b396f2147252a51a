#include "simulator/socketcand/server/SocketcandServer.h"

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "simulator/platform/PendingWrite.h"
#include "simulator/platform/Sockets.h"
#include "simulator/socketcand/server/SocketcandHub.h"

namespace zarnsim::socketcand {

using namespace zarnsim::net;

namespace {

// How long the thread sleeps in select at most: the latency with which bus
// frames reach the clients and a Stop is noticed.
constexpr long kWakeUpMicroseconds = 5000;
constexpr size_t kReceiveBytes = 4096;

} // namespace

SocketcandServer::SocketcandServer(Clock clock, Log log)
    : m_clock(std::move(clock)), m_log(std::move(log)) {}

SocketcandServer::~SocketcandServer() {
    m_thread.EndWithOwner();
}

bool SocketcandServer::Start(const SimConfig& config, ToolsExchange& exchange) {
    Stop();
    if (!m_thread.StartSockets()) {
        m_log("socketcand: Winsock did not start");
        return false;
    }
    const Endpoint endpoint = config.toolsServer.value_or(Endpoint{});
    const std::string where = endpoint.host + ":" + std::to_string(endpoint.port);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(endpoint.port);
    Socket listener = kNoSocket;
    bool ok = inet_pton(AF_INET, endpoint.host.c_str(), &address.sin_addr) == 1;
    if (ok) {
        listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        ok = listener != kNoSocket;
    }
#ifndef _WIN32
    if (ok) {
        // Connections of the last session in TIME_WAIT must not keep the next
        // Open from listening on the same port.
        const int on = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
#endif
    ok = ok && bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
         listen(listener, 16) == 0 && SetNonBlocking(listener);
    if (!ok) {
        m_log("socketcand: cannot listen on " + where + " (error " + std::to_string(LastError()) +
              ")");
        if (listener != kNoSocket) {
            CloseSocket(listener);
        }
        Stop();
        return false;
    }
    sockaddr_in bound{};
    socklen_t boundSize = sizeof bound;
    getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &boundSize);
    m_port = ntohs(bound.sin_port);
    m_thread.Start(&SocketcandServer::Run, this, static_cast<uintptr_t>(listener),
                   config.toolsBusName, &exchange);
    return true;
}

void SocketcandServer::Stop() {
    m_thread.Stop();
}

// One run of the server's thread: the listener, the clients' sockets and
// the hub that holds their sessions.
class SocketcandServer::Loop {
  public:
    Loop(SocketcandServer& server, Socket listener, std::string busName, ToolsExchange& exchange)
        : m_server(server), m_listener(listener),
          m_hub(std::move(busName), exchange, server.m_log) {}

    void Run();

  private:
    Socket WatchSockets(uint64_t nowNs, fd_set& readable, fd_set& writable);
    void Receive(const fd_set& readable, uint64_t nowNs);
    void Accept();
    void CloseEnded();
    void CloseAll();

    SocketcandServer& m_server;
    const Socket m_listener;
    SocketcandHub m_hub;
    struct Connection {
        Socket socket = kNoSocket;
        PendingWrite out;
    };
    std::map<uint32_t, Connection> m_connections;
    std::vector<uint32_t> m_ended;
};

void SocketcandServer::Loop::Run() {
    while (!m_server.m_thread.StopAsked()) {
        m_hub.DeliverPublished();
        fd_set readable;
        fd_set writable;
        const Socket highest = WatchSockets(m_server.m_clock(), readable, writable);
        timeval wait{0, kWakeUpMicroseconds};
        if (select(SelectWidth(highest), &readable, &writable, nullptr, &wait) <= 0) {
            continue;
        }
        Receive(readable, m_server.m_clock());
        // After the reads, so that clients that just left make room.
        if (FD_ISSET(m_listener, &readable)) {
            Accept();
        }
    }
    CloseAll();
}

// Writes what each client can take and puts the sockets to watch into the
// sets; the highest socket for select.
Socket SocketcandServer::Loop::WatchSockets(uint64_t nowNs, fd_set& readable, fd_set& writable) {
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_SET(m_listener, &readable);
    Socket highest = m_listener;
    for (auto& [id, connection] : m_connections) {
        const uint32_t client = id;
        const bool flushed = connection.out.Flush(connection.socket, [&](std::string& piece) {
            return m_hub.NextWrite(client, nowNs, piece);
        });
        if (!flushed) {
            m_ended.push_back(id);
            continue;
        }
        const bool idle = connection.out.Idle();
        if (idle && m_hub.WantsClose(id)) {
            m_ended.push_back(id); // its last reply is out
            continue;
        }
        FD_SET(connection.socket, &readable);
        if (!idle) {
            FD_SET(connection.socket, &writable);
        }
        highest = connection.socket > highest ? connection.socket : highest;
    }
    CloseEnded();
    return highest;
}

void SocketcandServer::Loop::Receive(const fd_set& readable, uint64_t nowNs) {
    char buffer[kReceiveBytes];
    for (auto& [id, connection] : m_connections) {
        if (!FD_ISSET(connection.socket, &readable)) {
            continue;
        }
        const int received = static_cast<int>(recv(connection.socket, buffer, sizeof buffer, 0));
        if (received > 0) {
            m_hub.Received(id, std::string_view(buffer, static_cast<size_t>(received)), nowNs);
        } else if (received == 0 || !LastCallWouldBlock()) {
            m_ended.push_back(id);
        }
    }
    CloseEnded();
}

void SocketcandServer::Loop::Accept() {
    const Socket client = accept(m_listener, nullptr, nullptr);
    if (client == kNoSocket) {
        return;
    }
    const uint32_t id = m_hub.Connect();
    if (id == 0) {
        send(client, SocketcandHub::kTooManyClients,
             static_cast<int>(std::strlen(SocketcandHub::kTooManyClients)), kSendFlags);
        CloseSocket(client);
        return;
    }
    const int on = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    SetNonBlocking(client);
    m_connections[id].socket = client;
}

// Ends the connections that ended or are to end, their figures to the log.
void SocketcandServer::Loop::CloseEnded() {
    for (uint32_t id : m_ended) {
        CloseSocket(m_connections[id].socket);
        m_connections.erase(id);
        m_hub.Disconnected(id);
    }
    m_ended.clear();
}

void SocketcandServer::Loop::CloseAll() {
    for (auto& [id, connection] : m_connections) {
        CloseSocket(connection.socket);
        m_hub.Disconnected(id);
    }
    m_connections.clear();
    CloseSocket(m_listener);
}

void SocketcandServer::Run(uintptr_t listener, std::string busName, ToolsExchange* exchange) {
    Loop(*this, static_cast<Socket>(listener), std::move(busName), *exchange).Run();
}

} // namespace zarnsim::socketcand
