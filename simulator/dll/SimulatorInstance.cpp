#include "dll/SimulatorInstance.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "dll/WindowsWaiter.h"
#include "simulator/config/ConfigLoader.h"
#include "simulator/socketcand/server/SocketcandServer.h"

namespace {

// Nanoseconds of the performance counter since the first call.
uint64_t MonotonicNs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    static LARGE_INTEGER start = [] {
        LARGE_INTEGER s;
        QueryPerformanceCounter(&s);
        return s;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const uint64_t ticks = static_cast<uint64_t>(now.QuadPart - start.QuadPart);
    const uint64_t perSecond = static_cast<uint64_t>(frequency.QuadPart);
    // Split so that ticks * 1e9 cannot overflow.
    return ticks / perSecond * 1000000000ull + ticks % perSecond * 1000000000ull / perSecond;
}

// "C:\Demo\ZARNAPI.dll" -> "C:\Demo\ZARNAPI.ini"; empty when the path is unknown.
std::string ConfigPathBesideThisDll() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&ConfigPathBesideThisDll), &module)) {
        return {};
    }
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return {};
    }
    std::string folder(path, length);
    const size_t slash = folder.find_last_of("\\/");
    folder.erase(slash == std::string::npos ? 0 : slash + 1);
    return folder + "ZARNAPI.ini";
}

std::string EnvironmentConfigPath() {
    char path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("ZARNAPI_SIM_CONFIG", path, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(path, length);
}

// Everything the library has to say goes to a debugger and to the console,
// whichever the user watches: a faulty configuration (ZARNDLL_Open then
// fails) and what was done about a replay log's oddities; what the socketcand
// server, a joined server's link and an slcan adapter's have to say (a port
// that cannot be listened on, a client leaving with the frames it lost, a
// link lost and back); the losses said at Go Offline.
void Report(const std::string& text) {
    const std::string message = "ZARNAPI simulator: " + text + "\n";
    OutputDebugStringA(message.c_str());
    std::fputs(message.c_str(), stderr);
    std::fflush(stderr);
}

zarnsim::ConfigLoad LoadConfiguration() {
    zarnsim::ConfigLoad load =
        zarnsim::LoadSimulatorConfig(EnvironmentConfigPath(), ConfigPathBesideThisDll());
    if (!load.config) {
        Report(zarnsim::FormatConfigError(load.error));
        return load;
    }
    for (const zarnsim::ReplayNote& note : load.config->replayNotes) {
        Report(zarnsim::FormatReplayNote(note));
    }
    return load;
}

struct Instance {
    zarnsim::socketcand::SocketcandServer server{MonotonicNs, Report};
    zarnsim::SimulatedInterface device{MonotonicNs, LoadConfiguration, &server, Report,
                                       std::make_unique<zarnsim::WindowsWaiter>(MonotonicNs)};
};

// Made at the first call: the library's Init, under the caller's thread, never
// in DllMain.
Instance* g_instance = nullptr;
std::once_flag g_made;

} // namespace

zarnsim::SimulatedInterface& TheSimulator() {
    std::call_once(g_made, [] { g_instance = new Instance(); });
    return g_instance->device;
}

BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID reserved) {
    // Unloaded by FreeLibrary (reserved is null), which happens only once
    // every thread of the library has ended and let go of the module: the
    // instance holds nothing that waits to be given back. At the process's
    // end (reserved not null) nothing is done: the other threads are gone,
    // perhaps holding a lock, and the process gives everything back itself.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        delete g_instance;
        g_instance = nullptr;
    }
    return TRUE;
}
