// A socket that any thread can make readable, so that a thread waiting for
// its sockets in select wakes at once when another thread has something for
// it: a datagram socket on loopback that sends itself a byte.
//
//   WakeSocket wake; wake.Open();
//   FD_SET(wake.Socket(), &readable); select(...)   // in the serving thread
//   wake.Wake();                                     // from any thread: select returns
//   wake.Drain();                                    // once woken, before the next wait
#pragma once

#include <atomic>

#include "simulator/platform/Sockets.h"

namespace zarnsim::net {

class WakeSocket {
  public:
    WakeSocket() = default;
    ~WakeSocket();
    WakeSocket(const WakeSocket&) = delete;
    WakeSocket& operator=(const WakeSocket&) = delete;

    // Needs the sockets started (SocketThread::StartSockets); false when the
    // socket cannot be made.
    bool Open();
    void Close();
    net::Socket Socket() const { return m_socket; }

    // From any thread; does nothing once closed or before it was opened.
    void Wake();
    // Reads away the wake-ups that came; the waiting thread then looks for
    // its work (a wake-up from here on is seen by its next wait).
    void Drain();

  private:
    net::Socket m_socket = kNoSocket;
    sockaddr_in m_address{};
    // Set while a wake-up is unread, so that a burst of them sends one byte.
    std::atomic<bool> m_pending{false};
};

} // namespace zarnsim::net
