#include "simulator/platform/WakeSocket.h"

namespace zarnsim::net {

WakeSocket::~WakeSocket() {
    Close();
}

bool WakeSocket::Open() {
    Close();
    m_socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (m_socket == kNoSocket) {
        return false;
    }
    m_address = sockaddr_in{};
    m_address.sin_family = AF_INET;
    m_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof m_address;
    if (bind(m_socket, reinterpret_cast<const sockaddr*>(&m_address), sizeof m_address) != 0 ||
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&m_address), &size) != 0 ||
        !SetNonBlocking(m_socket)) {
        Close();
        return false;
    }
    m_pending = false;
    return true;
}

void WakeSocket::Close() {
    if (m_socket != kNoSocket) {
        CloseSocket(m_socket);
        m_socket = kNoSocket;
    }
}

void WakeSocket::Wake() {
    if (m_socket == kNoSocket || m_pending.exchange(true)) {
        return;
    }
    const char byte = 'w';
    sendto(m_socket, &byte, 1, kSendFlags, reinterpret_cast<const sockaddr*>(&m_address),
           sizeof m_address);
}

void WakeSocket::Drain() {
    // Read empty first, cleared after: a wake-up in between finds the flag
    // still set and sends nothing, but its cause is seen all the same, as
    // the woken thread looks for work after this. Cleared first, a byte sent
    // in between would be read away and leave the flag set with nothing
    // queued: every later wake-up lost.
    char buffer[64];
    while (recv(m_socket, buffer, sizeof buffer, 0) > 0) {
    }
    m_pending = false;
}

} // namespace zarnsim::net
