// The 19 exported functions: each hands its arguments to the simulator and
// returns its status. Nothing may cross this boundary as an exception.
#include "zarnapi/ZarnApi.h"

#include <new>

#include "dll/SimulatorInstance.h"

namespace {

template <typename Call> ZARN_STATUS Guarded(Call call) {
    try {
        return zarnsim::ToInt(call(TheSimulator()));
    } catch (...) {
        return zarnsim::ToInt(zarnsim::SimStatus::ResourceFailure);
    }
}

using zarnsim::SimulatedInterface;

} // namespace

// ZARNDLL_Init(libraryName) returns TheSimulator().Init(libraryName), and so
// on for every line of zarnapi/ZarnApiFunctions.inc.
extern "C" {

#define ZARN_FUNCTION(ordinal, name, ORDINAL_NAME, parameters, arguments)                          \
    ZARN_STATUS ZARNAPI_CALL ZARNDLL_##name parameters {                                           \
        return Guarded([&](SimulatedInterface& sim) { return sim.name arguments; });               \
    }
#include "zarnapi/ZarnApiFunctions.inc"
#undef ZARN_FUNCTION

} // extern "C"
