// Opens ZARNAPI.dll beside this program with the configuration the
// environment names (ZARNAPI_SIM_CONFIG) and prints what ZARNDLL_Open
// returned ("Open: 16"); what the library says goes to standard error.
//   sim_open_probe                 Open, then Close: the slcan end-to-end test
//                                  runs it against ports that fail
//   sim_open_probe online SECONDS  Open, online at 500 kbit/s for SECONDS,
//                                  polled every 100 ms as the demo does, then
//                                  "CPU: <seconds of this process's CPU time>";
//                                  the slcan benchmark (bench/simulator/slcan_bench.py)
//   sim_open_probe unload          Open, online, FreeLibrary ("Free: <ms> ms, still
//                                  loaded: yes"), then at a line on standard input a
//                                  new load's Go Offline, Close and the last Free
//                                  ("Close: 0", "unloaded: yes")
//   sim_open_probe exit            Open, online, then the process ends without a
//                                  call, as the demo's does when its dialog closes
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "LoadedLibrary.h"

namespace {

double ProcessCpuSeconds() {
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    const auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime) /
               1e7;
    };
    return seconds(kernel) + seconds(user);
}

// The library unloaded while open and online, then closed from a new load.
int Unload(simdll::LoadedLibrary& library) {
    const ULONGLONG freeStart = GetTickCount64();
    library.Free();
    std::printf("Free: %llu ms, still loaded: %s\n",
                static_cast<unsigned long long>(GetTickCount64() - freeStart),
                GetModuleHandleA("ZARNAPI.dll") != nullptr ? "yes" : "no");
    std::fflush(stdout);
    char line[16];
    if (std::fgets(line, sizeof line, stdin) == nullptr) {
        return 1;
    }
    simdll::LoadedLibrary again(simdll::ProgramFolder() + "ZARNAPI.dll");
    std::printf("GoOffline: %d\n", static_cast<int>(again.GoOffline(0)));
    std::printf("Close: %d\n", static_cast<int>(again.Close()));
    again.Deinit();
    again.Free();
    std::printf("unloaded: %s\n", GetModuleHandleA("ZARNAPI.dll") == nullptr ? "yes" : "no");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    simdll::LoadedLibrary library(simdll::ProgramFolder() + "ZARNAPI.dll");
    if (!library.Loaded()) {
        std::printf("cannot load the library\n");
        return 2;
    }
    int32_t handle = 0;
    library.Init("ZARN32.DLL");
    const ZARN_STATUS status = library.Open(5, 0, 0, 0, &handle);
    std::printf("Open: %d\n", static_cast<int>(status));
    std::fflush(stdout);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (status == 0 && (mode == "unload" || mode == "exit")) {
        library.SetBusTiming(3, 0x49C0); // 500 kbit/s
        library.GoOnline();
        Sleep(500);
        if (mode == "exit") {
            std::printf("ending\n");
            std::fflush(stdout);
            std::exit(0); // no destructor, no call: the library is left as it is
        }
        return Unload(library);
    }
    if (status == 0 && argc > 2 && mode == "online") {
        library.SetBusTiming(3, 0x49C0); // 500 kbit/s
        library.GoOnline();
        const double cpuStart = ProcessCpuSeconds();
        const ULONGLONG endMs =
            GetTickCount64() + static_cast<ULONGLONG>(std::atof(argv[2]) * 1000);
        while (GetTickCount64() < endMs) {
            Sleep(100);
            const uint8_t* buffer = nullptr;
            uint16_t blocks = 0;
            if (library.GetOnlineData(&buffer, &blocks) == 0) {
                library.ReleaseOnlineData();
            }
        }
        std::printf("CPU: %.3f\n", ProcessCpuSeconds() - cpuStart);
        std::fflush(stdout);
        library.GoOffline(0);
    }
    if (status == 0) {
        library.Close();
    }
    library.Deinit();
    return 0;
}
