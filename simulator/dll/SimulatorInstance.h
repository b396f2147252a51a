// The one simulated interface behind the exported functions, with the
// Windows clock and the configuration found beside the DLL (or named by
// ZARNAPI_SIM_CONFIG).
//
// Made on the first call and never destroyed while the process runs on: at
// the process's end nothing of it runs (no lock taken, no thread joined, as
// the process's end takes care of the rest, whatever its threads were doing),
// and its threads each hold a reference to the module (LibraryThread), so a
// FreeLibrary while it is open leaves it loaded and open until
// ZARNDLL_Close. Only when the module is unloaded for good, which needs every
// thread of it ended, is it destroyed.
#pragma once

#include "simulator/library/SimulatedInterface.h"

zarnsim::SimulatedInterface& TheSimulator();
