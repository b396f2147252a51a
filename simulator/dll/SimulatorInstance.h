// The one simulator behind the exported functions, with the Windows clock and
// the configuration found beside the DLL (or named by ZARNAPI_SIM_CONFIG).
#pragma once

#include "simulator/library/Simulator.h"

zarnsim::Simulator& TheSimulator();
