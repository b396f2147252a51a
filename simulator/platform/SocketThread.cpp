#include "simulator/platform/SocketThread.h"

#include "simulator/platform/Sockets.h"

namespace zarnsim::net {

bool SocketThread::StartSockets() {
    if (!m_sockets.Start()) {
        return false;
    }
    if (!m_wake.Open()) {
        m_sockets.End();
        return false;
    }
    return true;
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
}

} // namespace zarnsim::net
