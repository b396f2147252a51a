#include "simulator/library/BusFactory.h"

#include "simulator/adapter/AdapterBus.h"
#include "simulator/joined/JoinedBus.h"
#include "simulator/simulated/SimulatedBus.h"

namespace zarnsim {

std::unique_ptr<LibraryBus> MakeLibraryBus(const SimConfig& config, const BusServices& services) {
    if (config.joinedServer) {
        return std::make_unique<JoinedBus>(config, services);
    }
    if (config.slcanPort) {
        return std::make_unique<AdapterBus>(config, services);
    }
    return std::make_unique<SimulatedBus>(config);
}

} // namespace zarnsim
