/*
 * Finds the demo executable next to the running test program and maps it once as a resource-only
 * image. It then hands out pointers into that image's resource data. FindDemoResource returns
 * std::nullopt at the first step that fails: loading, finding or locking.
 */
#include "DemoModule.h"

std::string DemoExecutablePath() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    const std::size_t slash = folder.find_last_of("\\/");
    // With no separator in the path, the whole string is cleared and only the bare file name
    // remains.
    folder.erase(slash == std::string::npos ? 0 : slash + 1);
    return folder + "ZarnAPI Demo.exe";
}

HMODULE DemoModule() {
    static const HMODULE module =
        LoadLibraryExA(DemoExecutablePath().c_str(), nullptr,
                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    return module;
}

std::optional<ResourceBlock> FindDemoResource(LPCSTR type, int number) {
    const HMODULE module = DemoModule();
    if (module == nullptr)
        return std::nullopt;
    HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(number), type);
    if (info == nullptr)
        return std::nullopt;
    HGLOBAL loaded = LoadResource(module, info);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (data == nullptr)
        return std::nullopt;
    return ResourceBlock{static_cast<const std::uint8_t*>(data), SizeofResource(module, info)};
}
