#include "simulator/platform/SocketThread.h"

#include "simulator/platform/Sockets.h"

namespace zarnsim::net {

bool SocketThread::StartSockets() {
#ifdef _WIN32
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        return false;
    }
    m_socketsStarted = true;
#endif
    return m_wake.Open();
}

bool SocketThread::Start(std::function<void()> run) {
    m_stop = false;
    return m_thread.Start(std::move(run));
}

void SocketThread::Stop() {
    if (m_thread.Joinable()) {
        m_stop = true;
        m_wake.Wake();
        m_thread.Join();
    }
    m_wake.Close();
#ifdef _WIN32
    if (m_socketsStarted) {
        WSACleanup();
    }
#endif
    m_socketsStarted = false;
}

} // namespace zarnsim::net
