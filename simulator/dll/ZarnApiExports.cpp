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

using zarnsim::Simulator;

} // namespace

extern "C" {

ZARN_STATUS ZARNAPI_CALL ZARNDLL_Init(const char* libraryName) {
    return Guarded([&](Simulator& sim) { return sim.Init(libraryName); });
}

ZARN_STATUS ZARNAPI_CALL ZARNDLL_Deinit() {
    return Guarded([&](Simulator& sim) { return sim.Deinit(); });
}

ZARN_STATUS ZARNAPI_CALL ZARNDLL_Close() {
    return Guarded([&](Simulator& sim) { return sim.Close(); });
}

ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetGlobalParameters(int32_t first, int32_t second, int32_t third) {
    return Guarded([&](Simulator& sim) { return sim.SetGlobalParameters(first, second, third); });
}

ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetBusTiming(int32_t busMode, uint32_t bitTimingWord) {
    return Guarded([&](Simulator& sim) { return sim.SetBusTiming(busMode, bitTimingWord); });
}

ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetBusMode(int32_t busMode) {
    return Guarded([&](Simulator& sim) { return sim.SetBusMode(busMode); });
}

ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetOnlineParameters(int32_t channel,
                                                     const OnlineParameterRecord* parameters) {
    return Guarded([&](Simulator& sim) {
        return sim.SetOnlineParameters(channel, parameters ? parameters->bytes : nullptr);
    });
}

ZARN_STATUS ZARNAPI_CALL ZARNDLL_DefineTransmitFrame(int32_t channel,
                                                     const TransmitFrameRecord* frame) {
    return Guarded([&](Simulator& sim) {
        return sim.DefineTransmitFrame(channel, frame ? frame->bytes : nullptr);
    });
}

ZARN_STATUS ZARNAPI_CALL ZARNDLL_SendFrame(int32_t channel, int32_t count) {
    return Guarded([&](Simulator& sim) { return sim.SendFrame(channel, count); });
}

ZARN_STATUS ZARNAPI_CALL ZARNDLL_ClearObservedFrames(int32_t channel) {
    return Guarded([&](Simulator& sim) { return sim.ClearObservedFrames(channel); });
}

ZARN_STATUS ZARNAPI_CALL ZARNDLL_AddObservedFrame(int32_t channel, const uint8_t* rowIndex,
                                                  uint32_t identifierWord, int32_t reserved1,
                                                  int32_t reserved2, int32_t reserved3) {
    return Guarded([&](Simulator& sim) {
        return sim.AddObservedFrame(channel, rowIndex, identifierWord, reserved1, reserved2,
                                    reserved3);
    });
}

ZARN_STATUS ZARNAPI_CALL ZARNDLL_GoOffline(int32_t channel) {
    return Guarded([&](Simulator& sim) { return sim.GoOffline(channel); });
}

ZARN_STATUS ZARNAPI_CALL ZARNDLL_GoOnline() {
    return Guarded([&](Simulator& sim) { return sim.GoOnline(); });
}

ZARN_STATUS ZARNAPI_CALL ZARNDLL_ReleaseOnlineData() {
    return Guarded([&](Simulator& sim) { return sim.ReleaseOnlineData(); });
}

ZARN_STATUS ZARNAPI_CALL ZARNDLL_GetOnlineData(const uint8_t** buffer, uint16_t* blockCount) {
    return Guarded([&](Simulator& sim) { return sim.GetOnlineData(buffer, blockCount); });
}

ZARN_STATUS ZARNAPI_CALL ZARNDLL_DefineRequestData(int32_t requestId, int32_t target,
                                                   int32_t service, int32_t data1, int32_t data2,
                                                   int32_t data3, int32_t data4) {
    return Guarded([&](Simulator& sim) {
        return sim.DefineRequestData(requestId, target, service, data1, data2, data3, data4);
    });
}

ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetPeriodicRequest(int32_t enable, int32_t periodMs) {
    return Guarded([&](Simulator& sim) { return sim.SetPeriodicRequest(enable, periodMs); });
}

ZARN_STATUS ZARNAPI_CALL ZARNDLL_DefineRequest(int32_t requestId, int32_t target,
                                               int32_t responseService, int32_t mode) {
    return Guarded([&](Simulator& sim) {
        return sim.DefineRequest(requestId, target, responseService, mode);
    });
}

ZARN_STATUS ZARNAPI_CALL ZARNDLL_Open(int32_t hardwareType, int32_t param1, int32_t param2,
                                      int32_t param3, int32_t* handle) {
    return Guarded(
        [&](Simulator& sim) { return sim.Open(hardwareType, param1, param2, param3, handle); });
}

} // extern "C"
