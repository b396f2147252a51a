// A ZARNAPI.dll that records the calls it receives (see RecordingLibrary.h).
#include "tests/dialog/RecordingLibrary.h"

#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "zarnapi/ZarnApi.h"

namespace {

// Each entry is one queued answer to ZARNDLL_GetOnlineData. A nonzero status makes that fetch
// return the status and hand out no buffer.
struct QueuedData {
    std::vector<uint8_t> bytes;
    uint16_t blockCount;
    int32_t status;
};

// g_log collects lines until StubTakeCallLog takes them. g_takenLog keeps the taken text so that
// the returned pointer stays valid until the next take.
std::string g_log;
std::string g_takenLog;
// Each ordinal has a first-in, first-out queue of statuses, and every call with that ordinal
// consumes one.
std::map<uint16_t, std::deque<int32_t>> g_failures;
std::deque<QueuedData> g_queuedData;
// This is the buffer last handed out. It is held here until ZARNDLL_ReleaseOnlineData or the next
// successful fetch replaces it; g_outstandingBuffers counts fetches not yet released.
std::vector<uint8_t>* g_handedOut = nullptr;
int g_outstandingBuffers = 0;
// A zero time means no call since the last reset, so the first call then reports 0 ms.
LARGE_INTEGER g_lastCallTime;
double g_millisecondsBeforeLastCall = 0;

// Logs one call and returns the status queued for its ordinal, else 0.
ZARN_STATUS Record(uint16_t ordinal, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts a line longer than 511 characters, so a logged line never overflows.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g_log += line;
    g_log += '\n';

    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    // The elapsed time is the counter difference scaled to milliseconds. For example, a difference
    // of 30000 ticks at 3,000,000 ticks per second gives 10 ms.
    g_millisecondsBeforeLastCall =
        g_lastCallTime.QuadPart == 0
            ? 0
            : 1000.0 * static_cast<double>(now.QuadPart - g_lastCallTime.QuadPart) /
                  static_cast<double>(frequency.QuadPart);
    g_lastCallTime = now;

    // operator[] makes an empty queue for an ordinal that was never failed, so such calls return
    // 0.
    std::deque<int32_t>& failures = g_failures[ordinal];
    if (failures.empty())
        return 0;
    int32_t status = failures.front();
    failures.pop_front();
    return status;
}

// The result is uppercase two-digit bytes separated by single spaces: {0x0A, 0xFF} gives "0A FF",
// and no bytes give "". The buffer fits " FF" plus its terminator.
std::string Hex(const uint8_t* bytes, size_t size) {
    std::string text;
    char byte[4];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += byte;
    }
    return text;
}

} // namespace

extern "C" {

// The log, the failures, the data queue and the call timer start afresh. The handed-out buffer,
// its count and the last measured pause are left as they are.
__declspec(dllexport) void __cdecl StubReset() {
    g_log.clear();
    g_failures.clear();
    g_queuedData.clear();
    g_lastCallTime.QuadPart = 0;
}

__declspec(dllexport) const char* __cdecl StubTakeCallLog() {
    // The swap hands over everything logged since the last take; clearing then leaves an empty log
    // for what follows.
    g_takenLog.swap(g_log);
    g_log.clear();
    return g_takenLog.c_str();
}

__declspec(dllexport) void __cdecl StubFailNext(uint16_t ordinal, int32_t status) {
    // Statuses queue up, so two calls here fail the next two calls of that ordinal, in order.
    g_failures[ordinal].push_back(status);
}

__declspec(dllexport) void __cdecl StubQueueOnlineData(const uint8_t* bytes, size_t size,
                                                       uint16_t blockCount, int32_t status) {
    // The bytes are copied now, so the caller's array need not outlive the call.
    g_queuedData.push_back({std::vector<uint8_t>(bytes, bytes + size), blockCount, status});
}

__declspec(dllexport) int __cdecl StubOutstandingBuffers() {
    return g_outstandingBuffers;
}

__declspec(dllexport) double __cdecl StubMillisecondsBeforeLastCall() {
    return g_millisecondsBeforeLastCall;
}

ZARN_STATUS ZARNAPI_CALL ZARNDLL_Init(const char* libraryName) {
    // A null name is logged as "(null)" rather than passed to the formatter.
    return Record(ZARN_ORD_INIT, "ZARNDLL_Init(\"%s\")", libraryName ? libraryName : "(null)");
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_Deinit() {
    return Record(ZARN_ORD_DEINIT, "ZARNDLL_Deinit()");
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_Close() {
    return Record(ZARN_ORD_CLOSE, "ZARNDLL_Close()");
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetGlobalParameters(int32_t first, int32_t second, int32_t third) {
    return Record(ZARN_ORD_SET_GLOBAL_PARAMETERS, "ZARNDLL_SetGlobalParameters(%d, %d, %d)", first,
                  second, third);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetBusTiming(int32_t busMode, uint32_t bitTimingWord) {
    return Record(ZARN_ORD_SET_BUS_TIMING, "ZARNDLL_SetBusTiming(%d, 0x%04X)", busMode,
                  bitTimingWord);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetBusMode(int32_t busMode) {
    return Record(ZARN_ORD_SET_BUS_MODE, "ZARNDLL_SetBusMode(%d)", busMode);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetOnlineParameters(int32_t channel,
                                                     const OnlineParameterRecord* parameters) {
    // The whole fixed-size record is logged in hex, and a null record is logged as "null".
    return Record(ZARN_ORD_SET_ONLINE_PARAMETERS, "ZARNDLL_SetOnlineParameters(%d, [%s])", channel,
                  parameters ? Hex(parameters->bytes, sizeof parameters->bytes).c_str() : "null");
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_DefineTransmitFrame(int32_t channel,
                                                     const TransmitFrameRecord* frame) {
    return Record(ZARN_ORD_DEFINE_TRANSMIT_FRAME, "ZARNDLL_DefineTransmitFrame(%d, [%s])", channel,
                  frame ? Hex(frame->bytes, sizeof frame->bytes).c_str() : "null");
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_SendFrame(int32_t channel, int32_t count) {
    return Record(ZARN_ORD_SEND_FRAME, "ZARNDLL_SendFrame(%d, %d)", channel, count);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_ClearObservedFrames(int32_t channel) {
    return Record(ZARN_ORD_CLEAR_OBSERVED_FRAMES, "ZARNDLL_ClearObservedFrames(%d)", channel);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_AddObservedFrame(int32_t channel, const uint8_t* rowIndex,
                                                  uint32_t identifierWord, int32_t reserved1,
                                                  int32_t reserved2, int32_t reserved3) {
    // The byte behind rowIndex is logged, or -1 when the pointer is null; a uint8_t can never be
    // -1.
    return Record(ZARN_ORD_ADD_OBSERVED_FRAME,
                  "ZARNDLL_AddObservedFrame(%d, &%d, 0x%04X, %d, %d, %d)", channel,
                  rowIndex ? *rowIndex : -1, identifierWord, reserved1, reserved2, reserved3);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_GoOffline(int32_t channel) {
    return Record(ZARN_ORD_GO_OFFLINE, "ZARNDLL_GoOffline(%d)", channel);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_GoOnline() {
    return Record(ZARN_ORD_GO_ONLINE, "ZARNDLL_GoOnline()");
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_ReleaseOnlineData() {
    // The buffer is poisoned, freed and uncounted before the call is logged. The call is logged
    // even when nothing was handed out.
    if (g_handedOut != nullptr) {
        // Poison what was handed out, so that a read after the release shows.
        std::fill(g_handedOut->begin(), g_handedOut->end(), uint8_t{0xDD});
        delete g_handedOut;
        g_handedOut = nullptr;
        --g_outstandingBuffers;
    }
    return Record(ZARN_ORD_RELEASE_ONLINE_DATA, "ZARNDLL_ReleaseOnlineData()");
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_GetOnlineData(const uint8_t** buffer, uint16_t* blockCount) {
    // The status from Record decides the result only when no data is queued; otherwise the queued
    // entry's own status decides.
    ZARN_STATUS status = Record(ZARN_ORD_GET_ONLINE_DATA, "ZARNDLL_GetOnlineData()");
    if (g_queuedData.empty() || buffer == nullptr || blockCount == nullptr)
        return status != 0 ? status : 1; // nothing queued: no data
    QueuedData data = g_queuedData.front();
    g_queuedData.pop_front();
    // A failing entry is used up without writing *buffer or *blockCount.
    if (data.status != 0)
        return data.status;
    delete g_handedOut; // a fetch without release is the caller's fault; keep going
    // The buffer is a copy of the queued bytes, so poisoning it on release leaves the queue
    // untouched.
    g_handedOut = new std::vector<uint8_t>(data.bytes);
    ++g_outstandingBuffers;
    *buffer = g_handedOut->data();
    *blockCount = data.blockCount;
    return 0;
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_DefineRequestData(int32_t requestId, int32_t target,
                                                   int32_t service, int32_t data1, int32_t data2,
                                                   int32_t data3, int32_t data4) {
    return Record(ZARN_ORD_DEFINE_REQUEST_DATA,
                  "ZARNDLL_DefineRequestData(0x%X, 0x%X, 0x%X, %d, %d, %d, 0x%X)", requestId,
                  target, service, data1, data2, data3, data4);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetPeriodicRequest(int32_t enable, int32_t periodMs) {
    return Record(ZARN_ORD_SET_PERIODIC_REQUEST, "ZARNDLL_SetPeriodicRequest(%d, %d)", enable,
                  periodMs);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_DefineRequest(int32_t requestId, int32_t target,
                                               int32_t responseService, int32_t mode) {
    return Record(ZARN_ORD_DEFINE_REQUEST, "ZARNDLL_DefineRequest(0x%X, 0x%X, 0x%X, %d)", requestId,
                  target, responseService, mode);
}
// Built without it, the library shows how binding fails on a missing function.
#if !defined(ZARN_RECORDING_WITHOUT_OPEN)
ZARN_STATUS ZARNAPI_CALL ZARNDLL_Open(int32_t hardwareType, int32_t param1, int32_t param2,
                                      int32_t param3, int32_t* handle) {
    // The value behind the handle pointer is logged as it comes in, or -1 when the pointer is
    // null; the handle is never written.
    return Record(ZARN_ORD_OPEN, "ZARNDLL_Open(%d, %d, %d, %d, &%d)", hardwareType, param1, param2,
                  param3, handle ? *handle : -1);
}
#endif

} // extern "C"
