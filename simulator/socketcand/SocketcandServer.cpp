#include "simulator/socketcand/SocketcandServer.h"

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "simulator/socketcand/SocketcandHub.h"
#include "simulator/socketcand/Sockets.h"

namespace zarnsim::socketcand {

using namespace net;

namespace {

// How long the thread sleeps in select at most: the latency with which bus
// frames reach the clients and a Stop is noticed.
constexpr long kWakeUpMicroseconds = 5000;
constexpr size_t kReceiveBytes = 4096;

// What one client's socket still has to write: the rest of a piece the hub
// handed out.
struct Connection {
    Socket socket = kNoSocket;
    std::string pending;
    size_t written = 0;
};

// Writes what can go without blocking; false when the connection failed.
bool Flush(Connection& connection, SocketcandHub& hub, uint32_t id, uint64_t nowNs) {
    for (;;) {
        if (connection.written == connection.pending.size()) {
            connection.pending.clear();
            connection.written = 0;
            if (!hub.NextWrite(id, nowNs, connection.pending)) {
                return true;
            }
        }
        const char* data = connection.pending.data() + connection.written;
        const int size = static_cast<int>(connection.pending.size() - connection.written);
        const int sent = static_cast<int>(send(connection.socket, data, size, kSendFlags));
        if (sent < 0) {
            return LastCallWouldBlock();
        }
        connection.written += static_cast<size_t>(sent);
        if (connection.written < connection.pending.size()) {
            return true; // the socket's buffer is full; go on when it is writable
        }
    }
}

// Ends the connections whose ids are in `ended`, their figures to the log.
void CloseEnded(const std::vector<uint32_t>& ended, std::map<uint32_t, Connection>& connections,
                SocketcandHub& hub) {
    for (uint32_t id : ended) {
        CloseSocket(connections[id].socket);
        connections.erase(id);
        hub.Disconnected(id);
    }
}

} // namespace

SocketcandServer::SocketcandServer(Clock clock, Log log)
    : m_clock(std::move(clock)), m_log(std::move(log)) {}

SocketcandServer::~SocketcandServer() {
    m_thread.EndWithOwner();
}

bool SocketcandServer::Start(const SimConfig& config, BusExchange& exchange) {
    Stop();
    if (!m_thread.StartSockets()) {
        m_log("socketcand: Winsock did not start");
        return false;
    }
    const std::string where =
        config.socketcandAddress + ":" + std::to_string(config.socketcandPort);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(config.socketcandPort);
    Socket listener = kNoSocket;
    bool ok = inet_pton(AF_INET, config.socketcandAddress.c_str(), &address.sin_addr) == 1;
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
                   config.socketcandBus, &exchange);
    return true;
}

void SocketcandServer::Stop() {
    m_thread.Stop();
}

void SocketcandServer::Run(uintptr_t listenerHandle, std::string busName, BusExchange* exchange) {
    const Socket listener = static_cast<Socket>(listenerHandle);
    SocketcandHub hub(std::move(busName), *exchange, m_log);
    std::map<uint32_t, Connection> connections;
    std::vector<uint32_t> ended;
    char buffer[kReceiveBytes];

    while (!m_thread.StopAsked()) {
        uint64_t nowNs = m_clock();
        hub.DeliverPublished();

        fd_set readable;
        fd_set writable;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        FD_SET(listener, &readable);
        Socket highest = listener;
        ended.clear();
        for (auto& [id, connection] : connections) {
            if (!Flush(connection, hub, id, nowNs)) {
                ended.push_back(id);
                continue;
            }
            const bool idle = connection.pending.empty();
            if (idle && hub.WantsClose(id)) {
                ended.push_back(id); // its last reply is out
                continue;
            }
            FD_SET(connection.socket, &readable);
            if (!idle) {
                FD_SET(connection.socket, &writable);
            }
            highest = connection.socket > highest ? connection.socket : highest;
        }
        CloseEnded(ended, connections, hub);

        timeval wait{0, kWakeUpMicroseconds};
        const int ready = select(SelectWidth(highest), &readable, &writable, nullptr, &wait);
        if (ready <= 0) {
            continue;
        }
        nowNs = m_clock();
        ended.clear();
        for (auto& [id, connection] : connections) {
            if (!FD_ISSET(connection.socket, &readable)) {
                continue;
            }
            const int received =
                static_cast<int>(recv(connection.socket, buffer, sizeof buffer, 0));
            if (received > 0) {
                hub.Received(id, std::string_view(buffer, static_cast<size_t>(received)), nowNs);
            } else if (received == 0 || !LastCallWouldBlock()) {
                ended.push_back(id);
            }
        }
        CloseEnded(ended, connections, hub);
        // After the reads, so that clients that just left make room.
        if (FD_ISSET(listener, &readable)) {
            const Socket client = accept(listener, nullptr, nullptr);
            if (client != kNoSocket) {
                const uint32_t id = hub.Connect();
                if (id == 0) {
                    send(client, SocketcandHub::kTooManyClients,
                         static_cast<int>(std::strlen(SocketcandHub::kTooManyClients)), kSendFlags);
                    CloseSocket(client);
                } else {
                    const int on = 1;
                    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
                               sizeof on);
                    SetNonBlocking(client);
                    connections[id].socket = client;
                }
            }
        }
    }
    for (auto& [id, connection] : connections) {
        CloseSocket(connection.socket);
        hub.Disconnected(id);
    }
    CloseSocket(listener);
}

} // namespace zarnsim::socketcand
