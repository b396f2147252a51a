// A remote bus the library joins in place of its simulated one (the
// socketcand client): started when the library opens, stopped when it
// closes. What it exchanges with the library goes through the RemoteExchange.
#pragma once

#include "simulator/core/RemoteExchange.h"
#include "simulator/core/SimConfig.h"

namespace zarnsim {

class RemoteBus {
  public:
    virtual ~RemoteBus() = default;
    // Joins the bus; waits a few seconds at most. False when it could not
    // (it has said why and left nothing running).
    virtual bool Start(const SimConfig& config, RemoteExchange& exchange) = 0;
    // Ends everything Start began; also when Start was never called.
    virtual void Stop() = 0;
};

} // namespace zarnsim
