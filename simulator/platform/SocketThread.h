// The thread on which the server or the client serves its sockets from the
// library's Open to its Close, with the Winsock start that the sockets need
// (nothing to start on POSIX).
//
//   SocketThread thread;
//   thread.StartSockets()                       -> false when Winsock does not start
//   thread.Start(&Server::Run, this, listener)  -> Run loops while !thread.StopAsked()
//   thread.Stop()                               -> the thread has ended, Winsock is released
//   ~Server() { thread.EndWithOwner(); }
#pragma once

#include <atomic>
#include <thread>
#include <utility>

namespace zarnsim::net {

class SocketThread {
  public:
    SocketThread() = default;
    SocketThread(const SocketThread&) = delete;
    SocketThread& operator=(const SocketThread&) = delete;

    bool StartSockets();

    template <typename Function, typename... Args> void Start(Function function, Args&&... args) {
        m_stop = false;
        m_thread = std::thread(function, std::forward<Args>(args)...);
    }
    bool StopAsked() const { return m_stop.load(); }
    void Stop();

    // For the owner's destructor, before the members the thread uses are gone.
    void EndWithOwner();

  private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    bool m_socketsStarted = false;
};

} // namespace zarnsim::net
