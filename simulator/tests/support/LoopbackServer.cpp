#include "simulator/tests/support/LoopbackServer.h"

namespace zarnsim::test {

using namespace net;

namespace {

// Waits up to 50 ms for the socket to be readable.
bool Readable(Socket socket) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    timeval wait{0, 50000};
    return select(SelectWidth(socket), &readable, nullptr, nullptr, &wait) == 1;
}

} // namespace

LoopbackListener::LoopbackListener(const char* at, uint16_t port, int receiveBuffer)
    : m_socket(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, at, &address.sin_addr);
    const int on = 1;
    setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    if (receiveBuffer != 0) {
        // Set before listen: the connections take it, and their window with it.
        setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer),
                   sizeof receiveBuffer);
    }
    bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    listen(m_socket, 4);
    socklen_t size = sizeof address;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() {
    CloseSocket(m_socket);
}

ToolClient::ToolClient(uint16_t port) : m_socket(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_connected =
        connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    SetNonBlocking(m_socket);
}

ToolClient::~ToolClient() {
    CloseSocket(m_socket);
}

void ToolClient::Send(const std::string& text) {
    send(m_socket, text.data(), static_cast<int>(text.size()), kSendFlags);
}

const std::string& ToolClient::Text() {
    char buffer[65536];
    for (;;) {
        const int got = static_cast<int>(recv(m_socket, buffer, sizeof buffer, 0));
        if (got == 0 || (got < 0 && !LastCallWouldBlock())) {
            m_closed = true;
        }
        if (got <= 0) {
            break;
        }
        m_text.append(buffer, static_cast<size_t>(got));
    }
    return m_text;
}

void ScriptedConnection::Send(const std::string& text) {
    send(m_socket, text.data(), static_cast<int>(text.size()), kSendFlags);
}

// Up to 50 ms for what comes; false when the connection ended.
bool ScriptedConnection::ReceiveAWhile() {
    if (!Readable(m_socket)) {
        return true;
    }
    char buffer[4096];
    const int got = static_cast<int>(recv(m_socket, buffer, sizeof buffer, 0));
    if (got <= 0) {
        return false;
    }
    m_heard.append(buffer, static_cast<size_t>(got));
    return true;
}

bool ScriptedConnection::Await(const std::string& text, int seconds) {
    for (int i = 0; i < seconds * 20 && m_heard.find(text) == std::string::npos; ++i) {
        if (!ReceiveAWhile()) {
            return false;
        }
    }
    return m_heard.find(text) != std::string::npos;
}

bool ScriptedConnection::Listen(int milliseconds) {
    for (int i = 0; i < (milliseconds + 49) / 50; ++i) {
        if (!ReceiveAWhile()) {
            return false;
        }
    }
    return true;
}

bool ScriptedConnection::Handshake(const std::string& bus) {
    Send("< hi >");
    if (!Await("< open " + bus + " >")) {
        return false;
    }
    Send("< ok >");
    if (!Await("< rawmode >")) {
        return false;
    }
    Send("< ok >");
    return true;
}

ScriptedServer::ScriptedServer(Script script, const char* address, uint16_t port, int receiveBuffer)
    : m_script(std::move(script)), m_listener(address, port, receiveBuffer),
      m_thread([this] { Run(); }) {}

ScriptedServer::~ScriptedServer() {
    m_stop = true;
    m_thread.join();
}

void ScriptedServer::Run() {
    for (int number = 0; !m_stop;) {
        if (!Readable(m_listener.Socket())) {
            continue;
        }
        const Socket s = accept(m_listener.Socket(), nullptr, nullptr);
        if (s == kNoSocket) {
            continue;
        }
        ScriptedConnection connection(s);
        m_script(connection, number++);
        CloseSocket(s);
    }
}

} // namespace zarnsim::test
