// The ZarnAPI interface library (ZARNAPI.dll) as the demo calls it.
//
// The library is bound at start-up by ordinal from the executable's own folder
// (see ZarnApiLoader.h); these declarations are what both sides agree on:
// every argument is a 32-bit integer or a pointer, every result a 32-bit
// status where 0 means success.
//
//   ZARNDLL_Init("ZARN32.DLL");          // -> 0
//   ZARNDLL_Open(5, 0, 0, 0, &unused);   // -> 0, or nonzero when no hardware answers
//   ZARNDLL_GetOnlineData(&buffer, &count);  // -> 0 and a buffer of `count` blocks,
//   ZARNDLL_ReleaseOnlineData();             //    read until released
//
// Pointed-to records are the caller's temporaries, valid only during the call.
#pragma once

#include <cstdint>

#include "zarnapi/LibraryRecords.h"

#if defined(_WIN32)
#define ZARNAPI_CALL __stdcall
#else
#define ZARNAPI_CALL
#endif

typedef int32_t ZARN_STATUS;

// Ordinals under which the library exports its functions (it has no names).
enum ZarnOrdinal : uint16_t {
    ZARN_ORD_INIT = 1,
    ZARN_ORD_DEINIT = 2,
    ZARN_ORD_CLOSE = 10,
    ZARN_ORD_SET_GLOBAL_PARAMETERS = 22,
    ZARN_ORD_SET_BUS_TIMING = 24,
    ZARN_ORD_SET_BUS_MODE = 26,
    ZARN_ORD_SET_ONLINE_PARAMETERS = 28,
    ZARN_ORD_DEFINE_TRANSMIT_FRAME = 36,
    ZARN_ORD_SEND_FRAME = 38,
    ZARN_ORD_CLEAR_OBSERVED_FRAMES = 39,
    ZARN_ORD_ADD_OBSERVED_FRAME = 41,
    ZARN_ORD_GO_OFFLINE = 43,
    ZARN_ORD_GO_ONLINE = 44,
    ZARN_ORD_RELEASE_ONLINE_DATA = 53,
    ZARN_ORD_GET_ONLINE_DATA = 54,
    ZARN_ORD_DEFINE_REQUEST_DATA = 66,
    ZARN_ORD_SET_PERIODIC_REQUEST = 69,
    ZARN_ORD_DEFINE_REQUEST = 74,
    ZARN_ORD_OPEN = 89,
};

extern "C" {

ZARN_STATUS ZARNAPI_CALL ZARNDLL_Init(const char* libraryName);
ZARN_STATUS ZARNAPI_CALL ZARNDLL_Deinit();
ZARN_STATUS ZARNAPI_CALL ZARNDLL_Close();
ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetGlobalParameters(int32_t first, int32_t second, int32_t third);
ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetBusTiming(int32_t busMode, uint32_t bitTimingWord);
ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetBusMode(int32_t busMode);
ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetOnlineParameters(int32_t channel,
                                                     const OnlineParameterRecord* parameters);
ZARN_STATUS ZARNAPI_CALL ZARNDLL_DefineTransmitFrame(int32_t channel,
                                                     const TransmitFrameRecord* frame);
ZARN_STATUS ZARNAPI_CALL ZARNDLL_SendFrame(int32_t channel, int32_t count);
ZARN_STATUS ZARNAPI_CALL ZARNDLL_ClearObservedFrames(int32_t channel);
ZARN_STATUS ZARNAPI_CALL ZARNDLL_AddObservedFrame(int32_t channel, const uint8_t* rowIndex,
                                                  uint32_t identifierWord, int32_t reserved1,
                                                  int32_t reserved2, int32_t reserved3);
ZARN_STATUS ZARNAPI_CALL ZARNDLL_GoOffline(int32_t channel);
ZARN_STATUS ZARNAPI_CALL ZARNDLL_GoOnline();
ZARN_STATUS ZARNAPI_CALL ZARNDLL_ReleaseOnlineData();
ZARN_STATUS ZARNAPI_CALL ZARNDLL_GetOnlineData(const uint8_t** buffer, uint16_t* blockCount);
ZARN_STATUS ZARNAPI_CALL ZARNDLL_DefineRequestData(int32_t requestId, int32_t target,
                                                   int32_t service, int32_t data1, int32_t data2,
                                                   int32_t data3, int32_t data4);
ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetPeriodicRequest(int32_t enable, int32_t periodMs);
ZARN_STATUS ZARNAPI_CALL ZARNDLL_DefineRequest(int32_t requestId, int32_t target,
                                               int32_t responseService, int32_t mode);
ZARN_STATUS ZARNAPI_CALL ZARNDLL_Open(int32_t hardwareType, int32_t param1, int32_t param2,
                                      int32_t param3, int32_t* handle);

} // extern "C"
