// The ZarnAPI interface library (ZARNAPI.dll) as the demo calls it: its
// functions and ordinals, made from the one list in ZarnApiFunctions.inc.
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

// The convention the demo declares and the simulated library uses. The
// demo's calls do not depend on it (control/StackRestoringCall.h); a test
// library is also built with __cdecl to show that.
#ifndef ZARNAPI_CALL
#if defined(_WIN32)
#define ZARNAPI_CALL __stdcall
#else
#define ZARNAPI_CALL
#endif
#endif

typedef int32_t ZARN_STATUS;

// Ordinals under which the library exports its functions (it has no names):
// ZARN_ORD_INIT, ZARN_ORD_DEINIT, ... ZARN_ORD_OPEN.
enum ZarnOrdinal : uint16_t {
#define ZARN_FUNCTION(ordinal, name, ORDINAL_NAME, parameters, arguments)                          \
    ZARN_ORD_##ORDINAL_NAME = ordinal,
#include "zarnapi/ZarnApiFunctions.inc"
#undef ZARN_FUNCTION
};

// ZARN_STATUS ZARNAPI_CALL ZARNDLL_Init(const char* libraryName); and so on,
// one declaration per line of ZarnApiFunctions.inc.
extern "C" {
#define ZARN_FUNCTION(ordinal, name, ORDINAL_NAME, parameters, arguments)                          \
    ZARN_STATUS ZARNAPI_CALL ZARNDLL_##name parameters;
#include "zarnapi/ZarnApiFunctions.inc"
#undef ZARN_FUNCTION
} // extern "C"
