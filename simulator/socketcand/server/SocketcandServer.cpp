#include "simulator/socketcand/server/SocketcandServer.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "simulator/platform/PendingWrite.h"
#include "simulator/platform/Sockets.h"
#include "simulator/socketcand/server/SocketcandHub.h"

namespace zarnsim::socketcand {

using namespace zarnsim::net;

namespace {

// The longest the thread waits in select without a deadline of its own: the
// bus's frames and Stop wake it at once.
constexpr uint64_t kLongestWaitNs = 1'000'000'000;
constexpr size_t kReceiveBytes = 4096;

// One client's socket and what it still has to write.
struct Connection {
    Socket socket = kNoSocket;
    PendingWrite out;
};

} // namespace

// The listener, the clients' sockets and the hub that holds their sessions,
// from Start to Stop. The server's thread accepts, reads and writes what had
// to wait for a socket; the bus's side hands each published batch over and
// writes it at once (DeliverNow), without a wake-up of the server's thread.
// Both hold m_serving meanwhile; neither waits for a socket.
class SocketcandServer::Loop {
  public:
    Loop(SocketcandServer& server, Socket listener, std::string busName, ToolsExchange& exchange)
        : m_server(server), m_listener(listener),
          m_hub(std::move(busName), exchange, server.m_log) {}

    void Run();
    void DeliverNow();
    void CloseAll();

  private:
    Socket WatchSockets(uint64_t nowNs, fd_set& readable, fd_set& writable);
    // Writes what each client can take now; false for those that failed.
    bool Flush(uint32_t id, Connection& connection, uint64_t nowNs);
    void Receive(const fd_set& readable, uint64_t nowNs);
    void Accept();
    void CloseEnded();

    SocketcandServer& m_server;
    const Socket m_listener;
    std::mutex m_serving;
    SocketcandHub m_hub;
    std::map<uint32_t, Connection> m_connections;
    std::vector<uint32_t> m_ended;
};

void SocketcandServer::Loop::Run() {
    while (!m_server.m_thread.StopAsked()) {
        fd_set readable;
        fd_set writable;
        Socket highest;
        uint64_t waitNs;
        {
            std::lock_guard<std::mutex> hold(m_serving);
            m_hub.DeliverPublished();
            const uint64_t nowNs = m_server.m_clock();
            highest = WatchSockets(nowNs, readable, writable);
            const uint64_t nextNs = m_hub.NextTimedWriteNs(nowNs);
            waitNs = nextNs - nowNs < kLongestWaitNs ? nextNs - nowNs : kLongestWaitNs;
        }
        const Socket wake = m_server.m_thread.WakeHandle();
        FD_SET(wake, &readable);
        highest = wake > highest ? wake : highest;
        timeval wait{static_cast<long>(waitNs / 1'000'000'000),
                     static_cast<long>(waitNs % 1'000'000'000 / 1000)};
        if (select(SelectWidth(highest), &readable, &writable, nullptr, &wait) <= 0) {
            continue;
        }
        if (FD_ISSET(wake, &readable)) {
            m_server.m_thread.DrainWakes();
        }
        std::lock_guard<std::mutex> hold(m_serving);
        Receive(readable, m_server.m_clock());
        // After the reads, so that clients that just left make room.
        if (FD_ISSET(m_listener, &readable)) {
            Accept();
        }
    }
}

// On the bus's side, after it published a batch: each client gets it now.
// What a socket cannot take now, a connection that failed, or frames that
// wait for a time are left to the server's thread, which is woken for them.
void SocketcandServer::Loop::DeliverNow() {
    bool wake = false;
    {
        std::lock_guard<std::mutex> hold(m_serving);
        m_hub.DeliverPublished();
        const uint64_t nowNs = m_server.m_clock();
        for (auto& [id, connection] : m_connections) {
            wake = !Flush(id, connection, nowNs) || !connection.out.Idle() || wake;
        }
        // Frames that wait for a client's pause after raw mode: the thread
        // is to wake when it ends.
        wake = wake || m_hub.NextTimedWriteNs(nowNs) != ~0ull;
    }
    if (wake) {
        m_server.m_thread.Wake();
    }
}

bool SocketcandServer::Loop::Flush(uint32_t id, Connection& connection, uint64_t nowNs) {
    return connection.out.Flush(
        connection.socket, [&](std::string& piece) { return m_hub.NextWrite(id, nowNs, piece); });
}

// Writes what each client can take and puts the sockets to watch into the
// sets; the highest socket for select.
Socket SocketcandServer::Loop::WatchSockets(uint64_t nowNs, fd_set& readable, fd_set& writable) {
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_SET(m_listener, &readable);
    Socket highest = m_listener;
    for (auto& [id, connection] : m_connections) {
        if (!Flush(id, connection, nowNs)) {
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

SocketcandServer::SocketcandServer(Clock clock, Log log)
    : m_clock(std::move(clock)), m_log(std::move(log)) {}

SocketcandServer::~SocketcandServer() {
    Stop();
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
    m_loop = std::make_unique<Loop>(*this, listener, config.toolsBusName, exchange);
    // Each batch the bus published goes out at once, on the bus's side.
    m_exchange = &exchange;
    exchange.SetDelivery([this] { m_loop->DeliverNow(); });
    if (!m_thread.Start([this] { m_loop->Run(); })) {
        m_log("socketcand: no thread for the server");
        Stop();
        return false;
    }
    return true;
}

void SocketcandServer::Stop() {
    if (m_exchange != nullptr) {
        m_exchange->SetDelivery(nullptr);
        m_exchange = nullptr;
    }
    m_thread.Stop();
    if (m_loop) {
        m_loop->CloseAll();
        m_loop.reset();
    }
    // Only now that every socket is closed: the last cleanup resets any open.
    m_thread.EndSockets();
}

} // namespace zarnsim::socketcand
