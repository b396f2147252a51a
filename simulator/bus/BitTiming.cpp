#include "simulator/bus/BitTiming.h"

#include <cmath>

namespace zarnsim {

uint64_t BitTimeNs(double bitRate) {
    if (!(bitRate > 1.0)) {
        return 1000000000u;
    }
    return static_cast<uint64_t>(std::llround(1e9 / bitRate));
}

bool RatesMatch(double busRate, double interfaceRate) {
    return std::fabs(interfaceRate - busRate) <= 0.02 * busRate;
}

} // namespace zarnsim
