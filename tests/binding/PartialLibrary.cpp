// A library with every function but ZARNDLL_Open, to show how binding fails
// on a missing function. Each function only reports success.
#include "zarnapi/ZarnApi.h"

extern "C" {

// The parameters are unnamed because no body reads them. Every function here has C linkage from
// the enclosing extern "C" block, so its name is not changed by C++ name mangling.
ZARN_STATUS ZARNAPI_CALL ZARNDLL_Init(const char*) {
    return 0;
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_Deinit() {
    return 0;
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_Close() {
    return 0;
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetGlobalParameters(int32_t, int32_t, int32_t) {
    return 0;
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetBusTiming(int32_t, uint32_t) {
    return 0;
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetBusMode(int32_t) {
    return 0;
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetOnlineParameters(int32_t, const OnlineParameterRecord*) {
    return 0;
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_DefineTransmitFrame(int32_t, const TransmitFrameRecord*) {
    return 0;
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_SendFrame(int32_t, int32_t) {
    return 0;
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_ClearObservedFrames(int32_t) {
    return 0;
}
// The byte pointer and the five integers are ignored like every other argument; the call reports 0
// whatever it is given.
ZARN_STATUS ZARNAPI_CALL ZARNDLL_AddObservedFrame(int32_t, const uint8_t*, uint32_t, int32_t,
                                                  int32_t, int32_t) {
    return 0;
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_GoOffline(int32_t) {
    return 0;
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_GoOnline() {
    return 0;
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_ReleaseOnlineData() {
    return 0;
}
// This is the one function that returns 1 rather than 0. It writes nothing through either pointer,
// so a caller's buffer pointer and length keep whatever values they held before the call.
ZARN_STATUS ZARNAPI_CALL ZARNDLL_GetOnlineData(const uint8_t**, uint16_t*) {
    return 1;
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_DefineRequestData(int32_t, int32_t, int32_t, int32_t, int32_t,
                                                   int32_t, int32_t) {
    return 0;
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetPeriodicRequest(int32_t, int32_t) {
    return 0;
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_DefineRequest(int32_t, int32_t, int32_t, int32_t) {
    return 0;
}

} // extern "C"
