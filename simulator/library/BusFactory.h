// Picks the bus the library is on from its configuration: a socketcand
// server's bus when one is named (socketcand_remote), an slcan adapter's when
// a COM port is (slcan), else the simulated bus. The one place that tells the
// kinds apart.
//
//   MakeLibraryBus(defaults, services)                 -> a SimulatedBus
//   MakeLibraryBus({socketcand_remote = ...}, services) -> a JoinedBus (Open connects)
//   MakeLibraryBus({slcan = COM5}, services)            -> an AdapterBus (Open opens the port)
#pragma once

#include <memory>

#include "simulator/bus/LibraryBus.h"
#include "simulator/config/SimConfig.h"

namespace zarnsim {

std::unique_ptr<LibraryBus> MakeLibraryBus(const SimConfig& config, const BusServices& services);

} // namespace zarnsim
