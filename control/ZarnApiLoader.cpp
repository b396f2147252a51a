#include "control/ZarnApiLoader.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "control/BindingMessages.h"
#include "control/LibraryImage.h"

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

// Where the library may come from: the program's folder, then the system
// folder. Never the current directory or PATH, where another file of that
// name could be planted. The library's own dependencies are searched the same
// way.
constexpr DWORD kSafeSearch = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;

// "C:\Demo\ZARNAPI.dll" -> "C:\Demo"
std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string ModulePath(HMODULE module) {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(path, length);
}

std::string SystemFolder() {
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(path, length);
}

// "C:\Demo" -> "C:\Demo\ZARNAPI.dll"
std::string LibraryIn(const std::string& folder) {
    return folder + "\\" + kZarnApiFileName;
}

bool IsFile(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The machine named by the header of the file at `path`; nullopt when the
// file cannot be read.
std::optional<ImageMachine> MachineOfFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::vector<uint8_t> head(kImageHeadBytes);
    DWORD read = 0;
    BOOL ok = ReadFile(file, head.data(), static_cast<DWORD>(head.size()), &read, nullptr);
    CloseHandle(file);
    if (!ok)
        return std::nullopt;
    return ReadImageMachine(head.data(), read);
}

// Why ZARNAPI.dll in `folder` failed to load with `error`.
std::string ExplainLoadFailure(const std::string& folder, DWORD error) {
    return LoadFailureMessage(folder, MachineOfFile(LibraryIn(folder)), OwnImageMachine(), error);
}

// Takes every function from the loaded `library`, or none of them.
bool BindLoaded(HMODULE library, const std::string& dllPath, std::string& problem) {
    FARPROC entries[kSlotCount] = {};
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Binding& binding = kBindings[slot];
        FARPROC entry = GetProcAddress(library, MAKEINTRESOURCEA(binding.ordinal));
        if (entry == nullptr) {
            problem = MissingFunctionMessage(dllPath, binding.name, binding.ordinal);
            FreeLibrary(library);
            return false;
        }
        entries[slot] = entry;
    }
    std::copy(entries, entries + kSlotCount, g_entries);
    g_library = library;
    return true;
}

// Windows 7 without update KB2533623 rejects the search flags; there the
// library is loaded by full path from each folder in turn instead.
HMODULE LoadByFullPath(const std::string& programFolder, const std::string& systemFolder) {
    for (const std::string& folder : {programFolder, systemFolder}) {
        std::string path = LibraryIn(folder);
        if (IsFile(path))
            return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

} // namespace

bool BindZarnApi(std::string& problem) {
    UnbindZarnApi();
    const std::string programFolder = FolderOf(ModulePath(nullptr));
    const std::string systemFolder = SystemFolder();
    if (programFolder.empty() || systemFolder.empty()) {
        problem = "The folders to search for " + std::string(kZarnApiFileName) +
                  " could not be determined.";
        return false;
    }
    HMODULE library = LoadLibraryExA(kZarnApiFileName, nullptr, kSafeSearch);
    if (library == nullptr && GetLastError() == ERROR_INVALID_PARAMETER)
        library = LoadByFullPath(programFolder, systemFolder);
    if (library != nullptr)
        return BindLoaded(library, ModulePath(library), problem);

    // Explain the failure by the first file found in search order.
    const DWORD error = GetLastError();
    for (const std::string& folder : {programFolder, systemFolder}) {
        if (IsFile(LibraryIn(folder))) {
            problem = ExplainLoadFailure(folder, error);
            return false;
        }
    }
    problem = NotFoundMessage(programFolder, systemFolder);
    return false;
}

bool BindZarnApiFrom(const std::string& dllPath, std::string& problem) {
    UnbindZarnApi();
    HMODULE library = LoadLibraryExA(
        dllPath.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library != nullptr)
        return BindLoaded(library, dllPath, problem);
    const DWORD error = GetLastError();
    problem = IsFile(dllPath) ? ExplainLoadFailure(FolderOf(dllPath), error)
                              : MissingFileMessage(dllPath);
    return false;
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
