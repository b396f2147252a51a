// Time stamps for a joined bus's frames on the library's clock. A received
// frame's stamp is the server's time plus an offset fixed by the first frame
// of each connection (the time it reached the library less its server time),
// so the spacing the server saw is kept however the frames came in bursts;
// no stamp is earlier than the last one given, received or the library's own,
// nor more than kMaxAheadNs after the frame reached the library (the first
// frame of a burst waited longest, so later ones may come faster than it did;
// a server clock that steps must not carry the stamps away).
//
//   Received({server 100.0 s, reached 5.0 s, connection 1}) -> 5.0 s (offset -95 s)
//   Received({server 100.2 s, reached 5.9 s, connection 1}) -> 5.2 s
//   Received({server 100.3 s, reached 5.25 s, connection 1}) -> 5.3 s (ahead of arrival)
//   Own(5.1 s) -> 5.3 s (never before the last)
//   Received({server 7.0 s, reached 9.0 s, connection 2})   -> 9.0 s (new offset)
#pragma once

#include <cstdint>

#include "simulator/joined/ClientExchange.h"

namespace zarnsim {

class ServerStamps {
  public:
    static constexpr uint64_t kMaxAheadNs = 1'000'000'000;

    uint64_t Received(const ServerFrame& frame);
    uint64_t Own(uint64_t nowNs);
    // Forgets the offset and the last stamp (a new Open).
    void Reset();

  private:
    uint64_t Clamp(uint64_t ns);

    uint32_t m_connection = 0;
    uint64_t m_offsetNs = 0; // added modulo 2^64: server times are the larger
    uint64_t m_lastNs = 0;
};

} // namespace zarnsim
