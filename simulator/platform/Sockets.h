// The few socket calls the listener and the client need, on Winsock (the DLL) and on POSIX
// (the native tests and the benchmark): the two differ only in names.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace zarnsim::net {

#ifdef _WIN32
using Socket = SOCKET;
constexpr Socket kNoSocket = INVALID_SOCKET;
inline void CloseSocket(Socket s) {
    closesocket(s);
}
inline bool LastCallWouldBlock() {
    return WSAGetLastError() == WSAEWOULDBLOCK;
}
inline int LastError() {
    return WSAGetLastError();
}
inline bool SetNonBlocking(Socket s) {
    u_long on = 1;
    return ioctlsocket(s, FIONBIO, &on) == 0;
}
constexpr int kSendFlags = 0;
// A non-blocking connect under way.
inline bool LastCallInProgress() {
    return WSAGetLastError() == WSAEWOULDBLOCK;
}
inline bool IsRefused(int error) {
    return error == WSAECONNREFUSED;
}
// select's first argument is ignored by Winsock.
inline int SelectWidth(Socket) {
    return 0;
}
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
inline void CloseSocket(Socket s) {
    close(s);
}
inline bool LastCallWouldBlock() {
    return errno == EAGAIN || errno == EWOULDBLOCK;
}
inline int LastError() {
    return errno;
}
inline bool SetNonBlocking(Socket s) {
    const int flags = fcntl(s, F_GETFL, 0);
    return flags >= 0 && fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}
constexpr int kSendFlags = MSG_NOSIGNAL; // a closed peer is an error, not a signal
inline bool LastCallInProgress() {
    return errno == EINPROGRESS;
}
inline bool IsRefused(int error) {
    return error == ECONNREFUSED;
}
inline int SelectWidth(Socket highest) {
    return highest + 1;
}
#endif

// A user's share of the sockets: Winsock started for as long as it needs
// them (nothing to start on POSIX). End only once every socket of the user
// is closed: Winsock's last cleanup resets sockets still open. Never from
// DllMain, so nothing ends in the destructor.
class SocketsInUse {
  public:
    // False when Winsock did not start (then nothing is to end).
    bool Start() {
#ifdef _WIN32
        if (!m_started) {
            WSADATA data;
            m_started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
        }
        return m_started;
#else
        return true;
#endif
    }
    void End() {
#ifdef _WIN32
        if (m_started) {
            WSACleanup();
            m_started = false;
        }
#endif
    }

#ifdef _WIN32
  private:
    bool m_started = false;
#endif
};

} // namespace zarnsim::net
