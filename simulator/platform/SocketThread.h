// The thread on which the socketcand server serves its sockets from the
// library's Open to its Close (a LibraryThread), with the Winsock start that
// the sockets need (nothing to start on POSIX) and a wake socket that other
// threads use to wake it at once: frames for it, or Stop.
//
//   SocketThread thread;
//   thread.StartSockets()                  -> false when Winsock or the wake socket does not
//                                             start (then nothing is left started)
//   thread.Start([this] { Run(); })        -> Run waits in select with thread.WakeHandle() among
//                                             its sockets and loops while !thread.StopAsked()
//   thread.Wake()                          -> from any thread: its select returns
//   thread.Stop()                          -> the thread has ended, the wake socket is closed
//   ... the owner closes its own sockets ...
//   thread.EndSockets()                    -> Winsock is released (its last cleanup resets
//                                             sockets still open)
#pragma once

#include <atomic>
#include <functional>

#include "simulator/platform/LibraryThread.h"
#include "simulator/platform/WakeSocket.h"

namespace zarnsim::net {

class SocketThread {
  public:
    SocketThread() = default;
    SocketThread(const SocketThread&) = delete;
    SocketThread& operator=(const SocketThread&) = delete;

    bool StartSockets();
    bool Start(std::function<void()> run);
    bool StopAsked() const { return m_stop.load(); }
    void Stop();
    // Once the owner's sockets are closed.
    void EndSockets() { m_sockets.End(); }

    void Wake() { m_wake.Wake(); }
    // For the thread's select: readable once woken; Drain before the next wait.
    Socket WakeHandle() const { return m_wake.Socket(); }
    void DrainWakes() { m_wake.Drain(); }

  private:
    LibraryThread m_thread;
    WakeSocket m_wake;
    std::atomic<bool> m_stop{false};
    SocketsInUse m_sockets;
};

} // namespace zarnsim::net
