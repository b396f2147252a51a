#include "control/ZarnApiLoader.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "control/BindingMessages.h"
#include "control/LibraryImage.h"
#include "control/StackRestoringCall.h"

namespace {

// One slot per library function, in the order of ZarnApiFunctions.inc:
// kInit, kDeinit, ...
enum Slot {
#define ZARN_FUNCTION(ordinal, name, ORDINAL_NAME, parameters, arguments) k##name,
#include "zarnapi/ZarnApiFunctions.inc"
#undef ZARN_FUNCTION
    kSlotCount
};

struct Binding {
    ZarnOrdinal ordinal;
    const char* name;
};

// kBindings[slot] is the function in that slot.
const Binding kBindings[] = {
#define ZARN_FUNCTION(ordinal, name, ORDINAL_NAME, parameters, arguments)                          \
    {ZARN_ORD_##ORDINAL_NAME, "ZARNDLL_" #name},
#include "zarnapi/ZarnApiFunctions.inc"
#undef ZARN_FUNCTION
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
// The call leaves the stack as it found it whether the library removes its
// arguments or not (StackRestoringCall.h).
template <typename F, Slot slot, typename... Args> ZARN_STATUS Forward(Args... args) {
    F entry = Bound<F>(slot);
    return entry != nullptr ? CallRestoringStack(entry, args...) : kZarnNotBound;
}

} // namespace

// The functions of ZarnApi.h forward to the bound entry points.
extern "C" {

#define ZARN_FUNCTION(ordinal, name, ORDINAL_NAME, parameters, arguments)                          \
    ZARN_STATUS ZARNAPI_CALL ZARNDLL_##name parameters {                                           \
        return Forward<decltype(&ZARNDLL_##name), k##name> arguments;                              \
    }
#include "zarnapi/ZarnApiFunctions.inc"
#undef ZARN_FUNCTION

} // extern "C"
