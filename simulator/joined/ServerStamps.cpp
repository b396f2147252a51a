#include "simulator/joined/ServerStamps.h"

namespace zarnsim {

uint64_t ServerStamps::Received(const ServerFrame& frame) {
    if (frame.connection != m_connection) {
        m_connection = frame.connection;
        m_offsetNs = frame.receivedNs - frame.serverNs;
    }
    uint64_t ns = frame.serverNs + m_offsetNs;
    // A frame that came faster than the first one is stamped a little after
    // its arrival, which keeps a burst's spacing; a server clock that stepped
    // would otherwise stamp frames hours ahead.
    if (ns > frame.receivedNs + kMaxAheadNs) {
        ns = frame.receivedNs + kMaxAheadNs;
    }
    return Clamp(ns);
}

uint64_t ServerStamps::Own(uint64_t nowNs) {
    return Clamp(nowNs);
}

uint64_t ServerStamps::Clamp(uint64_t ns) {
    if (ns < m_lastNs) {
        ns = m_lastNs;
    }
    m_lastNs = ns;
    return ns;
}

void ServerStamps::Reset() {
    m_connection = 0;
    m_offsetNs = 0;
    m_lastNs = 0;
}

} // namespace zarnsim
