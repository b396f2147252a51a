// A CAN tool of the benchmarks on the library's socketcand server over
// loopback: connected, the bus opened and raw mode on, each answer read
// before the next command. kNoSocket when the server was not there.
#pragma once

#include <cstdint>
#include <cstring>

#include "simulator/platform/Sockets.h"

namespace zarnsim {

inline net::Socket ConnectRawTool(uint16_t port) {
    const net::Socket s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        net::CloseSocket(s);
        return net::kNoSocket;
    }
    char buffer[256];
    recv(s, buffer, sizeof buffer, 0); // < hi >
    for (const char* command : {"< open zarn0 >", "< rawmode >"}) {
        send(s, command, std::strlen(command), 0);
        recv(s, buffer, sizeof buffer, 0); // < ok >
    }
    return s;
}

} // namespace zarnsim
