// The recording stand-in for ZARNAPI.dll that the dialog tests bind in place
// of the real library. It answers every call with status 0 unless told
// otherwise, writes one line per call into a log, and hands out the online
// data buffers that a test queued, one per ZARNDLL_GetOnlineData.
//
//   StubReset();
//   ...click "ZARNDLL_Init"...
//   StubTakeCallLog()  -> "ZARNDLL_Init(\"ZARN32.DLL\")\n"
//
// These control functions are exported by name beside the library's ordinals.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

typedef void(__cdecl* StubResetFn)();
typedef const char*(__cdecl* StubTakeCallLogFn)();
typedef void(__cdecl* StubFailNextFn)(uint16_t ordinal, int32_t status);
typedef void(__cdecl* StubQueueOnlineDataFn)(const uint8_t* bytes, size_t size, uint16_t blockCount,
                                             int32_t status);
typedef int(__cdecl* StubOutstandingBuffersFn)();
typedef double(__cdecl* StubMillisecondsBeforeLastCallFn)();
}
