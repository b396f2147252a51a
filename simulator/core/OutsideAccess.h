// A way in for tools outside the library (the socketcand server): started
// when the library opens with the configuration just read, stopped when it
// closes. What it exchanges with the bus goes through the BusExchange.
#pragma once

#include "simulator/core/BusExchange.h"
#include "simulator/core/SimConfig.h"

namespace zarnsim {

class OutsideAccess {
  public:
    virtual ~OutsideAccess() = default;
    // False when it cannot start (the library's Open then fails); it has
    // then left nothing running.
    virtual bool Start(const SimConfig& config, BusExchange& exchange) = 0;
    // Ends everything Start began; also when Start was never called.
    virtual void Stop() = 0;
};

} // namespace zarnsim
