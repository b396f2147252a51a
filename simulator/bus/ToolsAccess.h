// A way in for tools outside the library (the socketcand server), whichever
// bus the library is on: started when the library opens with the configuration
// just read, stopped when it closes. What it exchanges with the bus goes
// through the ToolsExchange.
#pragma once

#include "simulator/bus/ToolsExchange.h"
#include "simulator/config/SimConfig.h"

namespace zarnsim {

class ToolsAccess {
  public:
    virtual ~ToolsAccess() = default;
    // False when it cannot start (the library's Open then fails); it has
    // then left nothing running.
    virtual bool Start(const SimConfig& config, ToolsExchange& exchange) = 0;
    // Ends everything Start began; also when Start was never called.
    virtual void Stop() = 0;
};

} // namespace zarnsim
