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
    return true;
}

void SocketThread::Stop() {
    if (m_thread.joinable()) {
        m_stop = true;
        m_thread.join();
    }
#ifdef _WIN32
    if (m_socketsStarted) {
        WSACleanup();
    }
#endif
    m_socketsStarted = false;
}

void SocketThread::EndWithOwner() {
    if (!m_thread.joinable()) {
        return;
    }
#ifdef _WIN32
    // Only reached when the process ends with the library still open: its
    // other threads are gone, and waiting here under the loader lock could hang.
    m_stop = true;
    m_thread.detach();
#else
    Stop();
#endif
}

} // namespace zarnsim::net
