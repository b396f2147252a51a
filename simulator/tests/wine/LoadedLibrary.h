// ZARNAPI.dll loaded by LoadLibrary and bound by ordinal, as often as a test
// wants: each load is a reference of its own, let go by Free.
//
//   LoadedLibrary library(ProgramFolder() + "ZARNAPI.dll");
//   library.Init("ZARN32.DLL") -> 0; library.Free() -> the reference is gone
#pragma once

#include <windows.h>

#include <string>

#include "zarnapi/ZarnApi.h"

namespace simdll {

// The folder of this program, with its last backslash: where the tests'
// ZARNAPI.dll sits.
inline std::string ProgramFolder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

struct LoadedLibrary {
    explicit LoadedLibrary(const std::string& path) : module(LoadLibraryA(path.c_str())) {
#define ZARN_FUNCTION(ordinal, name, ORDINAL_NAME, parameters, arguments)                          \
    name = module == nullptr ? nullptr                                                             \
                             : reinterpret_cast<decltype(name)>(reinterpret_cast<void*>(           \
                                   GetProcAddress(module, MAKEINTRESOURCEA(ordinal))));
#include "zarnapi/ZarnApiFunctions.inc"
#undef ZARN_FUNCTION
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    ~LoadedLibrary() {
        Free();
    }

    bool Loaded() const {
        return module != nullptr && Init != nullptr;
    }
    // The reference of this load let go.
    void Free() {
        if (module != nullptr) {
            FreeLibrary(module);
            module = nullptr;
        }
    }

    HMODULE module;
#define ZARN_FUNCTION(ordinal, name, ORDINAL_NAME, parameters, arguments)                          \
    ZARN_STATUS(ZARNAPI_CALL* name) parameters = nullptr;
#include "zarnapi/ZarnApiFunctions.inc"
#undef ZARN_FUNCTION
};

} // namespace simdll
