#include "control/ZarnApiLoader.h"

#include <windows.h>

#include <algorithm>

const char kZarnApiFileName[] = "ZARNAPI.dll";

namespace {

// Every library function once, in slot order: its name after "ZARNDLL_" and
// its ordinal. The slots and the binding table below are both made from this
// list, so neither can gain, lose or reorder an entry without the other.
#define ZARN_LIBRARY_FUNCTIONS(X)                                                                  \
    X(Init, ZARN_ORD_INIT)                                                                         \
    X(Deinit, ZARN_ORD_DEINIT)                                                                     \
    X(Close, ZARN_ORD_CLOSE)                                                                       \
    X(SetGlobalParameters, ZARN_ORD_SET_GLOBAL_PARAMETERS)                                         \
    X(SetBusTiming, ZARN_ORD_SET_BUS_TIMING)                                                       \
    X(SetBusMode, ZARN_ORD_SET_BUS_MODE)                                                           \
    X(SetOnlineParameters, ZARN_ORD_SET_ONLINE_PARAMETERS)                                         \
    X(DefineTransmitFrame, ZARN_ORD_DEFINE_TRANSMIT_FRAME)                                         \
    X(SendFrame, ZARN_ORD_SEND_FRAME)                                                              \
    X(ClearObservedFrames, ZARN_ORD_CLEAR_OBSERVED_FRAMES)                                         \
    X(AddObservedFrame, ZARN_ORD_ADD_OBSERVED_FRAME)                                               \
    X(GoOffline, ZARN_ORD_GO_OFFLINE)                                                              \
    X(GoOnline, ZARN_ORD_GO_ONLINE)                                                                \
    X(ReleaseOnlineData, ZARN_ORD_RELEASE_ONLINE_DATA)                                             \
    X(GetOnlineData, ZARN_ORD_GET_ONLINE_DATA)                                                     \
    X(DefineRequestData, ZARN_ORD_DEFINE_REQUEST_DATA)                                             \
    X(SetPeriodicRequest, ZARN_ORD_SET_PERIODIC_REQUEST)                                           \
    X(DefineRequest, ZARN_ORD_DEFINE_REQUEST)                                                      \
    X(Open, ZARN_ORD_OPEN)

// One slot per library function: kInit, kDeinit, ...
enum Slot {
#define ZARN_SLOT(function, ordinal) k##function,
    ZARN_LIBRARY_FUNCTIONS(ZARN_SLOT)
#undef ZARN_SLOT
        kSlotCount
};

struct Binding {
    ZarnOrdinal ordinal;
    const char* name;
};

// kBindings[slot] is the function in that slot.
const Binding kBindings[] = {
#define ZARN_BINDING(function, ordinal) {ordinal, "ZARNDLL_" #function},
    ZARN_LIBRARY_FUNCTIONS(ZARN_BINDING)
#undef ZARN_BINDING
};
static_assert(sizeof(kBindings) / sizeof(kBindings[0]) == kSlotCount, "one binding per slot");

HMODULE g_library;
FARPROC g_entries[kSlotCount];

// The entry in `slot` as the function type F that the library exports there.
// void (*)() is the one type every function pointer may pass through.
template <typename F> F Bound(Slot slot) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(g_entries[slot]));
}

std::string ExecutableFolder() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::string();
    std::string folder(path, length);
    size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

} // namespace

bool BindZarnApi(std::string& problem) {
    std::string folder = ExecutableFolder();
    if (folder.empty()) {
        problem = "The folder of this program could not be determined.";
        return false;
    }
    return BindZarnApiFrom(folder + kZarnApiFileName, problem);
}

bool BindZarnApiFrom(const std::string& dllPath, std::string& problem) {
    UnbindZarnApi();
    // With a full path and this flag, the library's own dependencies are also
    // searched in its folder first, and the current directory is not used.
    HMODULE library = LoadLibraryExA(dllPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr) {
        DWORD error = GetLastError();
        if (error == ERROR_MOD_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ||
            error == ERROR_PATH_NOT_FOUND)
            problem = "The interface library " + dllPath + " is missing.";
        else
            problem = "The interface library " + dllPath + " could not be loaded (error " +
                      std::to_string(error) + ").";
        return false;
    }
    FARPROC entries[kSlotCount] = {};
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Binding& binding = kBindings[slot];
        FARPROC entry = GetProcAddress(library, MAKEINTRESOURCEA(binding.ordinal));
        if (entry == nullptr) {
            problem = "The interface library " + dllPath + " has no function " + binding.name +
                      " (ordinal " + std::to_string(binding.ordinal) + ").";
            FreeLibrary(library);
            return false;
        }
        entries[slot] = entry;
    }
    std::copy(entries, entries + kSlotCount, g_entries);
    g_library = library;
    return true;
}

void UnbindZarnApi() {
    std::fill(g_entries, g_entries + kSlotCount, nullptr);
    if (g_library != nullptr) {
        FreeLibrary(g_library);
        g_library = nullptr;
    }
}

namespace {

// Calls the entry in `slot` with `args`; kZarnNotBound while nothing is bound.
template <typename F, typename... Args> ZARN_STATUS Forward(Slot slot, Args... args) {
    F entry = Bound<F>(slot);
    return entry != nullptr ? entry(args...) : kZarnNotBound;
}

} // namespace

// The functions of ZarnApi.h forward to the bound entry points.
extern "C" {

ZARN_STATUS ZARNAPI_CALL ZARNDLL_Init(const char* libraryName) {
    return Forward<decltype(&ZARNDLL_Init)>(kInit, libraryName);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_Deinit() {
    return Forward<decltype(&ZARNDLL_Deinit)>(kDeinit);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_Close() {
    return Forward<decltype(&ZARNDLL_Close)>(kClose);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetGlobalParameters(int32_t first, int32_t second, int32_t third) {
    return Forward<decltype(&ZARNDLL_SetGlobalParameters)>(kSetGlobalParameters, first, second,
                                                           third);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetBusTiming(int32_t busMode, uint32_t bitTimingWord) {
    return Forward<decltype(&ZARNDLL_SetBusTiming)>(kSetBusTiming, busMode, bitTimingWord);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetBusMode(int32_t busMode) {
    return Forward<decltype(&ZARNDLL_SetBusMode)>(kSetBusMode, busMode);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetOnlineParameters(int32_t channel,
                                                     const OnlineParameterRecord* parameters) {
    return Forward<decltype(&ZARNDLL_SetOnlineParameters)>(kSetOnlineParameters, channel,
                                                           parameters);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_DefineTransmitFrame(int32_t channel,
                                                     const TransmitFrameRecord* frame) {
    return Forward<decltype(&ZARNDLL_DefineTransmitFrame)>(kDefineTransmitFrame, channel, frame);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_SendFrame(int32_t channel, int32_t count) {
    return Forward<decltype(&ZARNDLL_SendFrame)>(kSendFrame, channel, count);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_ClearObservedFrames(int32_t channel) {
    return Forward<decltype(&ZARNDLL_ClearObservedFrames)>(kClearObservedFrames, channel);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_AddObservedFrame(int32_t channel, const uint8_t* rowIndex,
                                                  uint32_t identifierWord, int32_t reserved1,
                                                  int32_t reserved2, int32_t reserved3) {
    return Forward<decltype(&ZARNDLL_AddObservedFrame)>(
        kAddObservedFrame, channel, rowIndex, identifierWord, reserved1, reserved2, reserved3);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_GoOffline(int32_t channel) {
    return Forward<decltype(&ZARNDLL_GoOffline)>(kGoOffline, channel);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_GoOnline() {
    return Forward<decltype(&ZARNDLL_GoOnline)>(kGoOnline);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_ReleaseOnlineData() {
    return Forward<decltype(&ZARNDLL_ReleaseOnlineData)>(kReleaseOnlineData);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_GetOnlineData(const uint8_t** buffer, uint16_t* blockCount) {
    return Forward<decltype(&ZARNDLL_GetOnlineData)>(kGetOnlineData, buffer, blockCount);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_DefineRequestData(int32_t requestId, int32_t target,
                                                   int32_t service, int32_t data1, int32_t data2,
                                                   int32_t data3, int32_t data4) {
    return Forward<decltype(&ZARNDLL_DefineRequestData)>(kDefineRequestData, requestId, target,
                                                         service, data1, data2, data3, data4);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_SetPeriodicRequest(int32_t enable, int32_t periodMs) {
    return Forward<decltype(&ZARNDLL_SetPeriodicRequest)>(kSetPeriodicRequest, enable, periodMs);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_DefineRequest(int32_t requestId, int32_t target,
                                               int32_t responseService, int32_t mode) {
    return Forward<decltype(&ZARNDLL_DefineRequest)>(kDefineRequest, requestId, target,
                                                     responseService, mode);
}
ZARN_STATUS ZARNAPI_CALL ZARNDLL_Open(int32_t hardwareType, int32_t param1, int32_t param2,
                                      int32_t param3, int32_t* handle) {
    return Forward<decltype(&ZARNDLL_Open)>(kOpen, hardwareType, param1, param2, param3, handle);
}

} // extern "C"
