// Opens ZARNAPI.dll beside this program with the configuration the
// environment names (ZARNAPI_SIM_CONFIG) and prints what ZARNDLL_Open
// returned ("Open: 16"); what the library says goes to standard error.
//   sim_open_probe                 Open, then Close: the slcan end-to-end test
//                                  runs it against ports that fail
//   sim_open_probe online SECONDS  Open, online at 500 kbit/s for SECONDS,
//                                  polled every 100 ms as the demo does, then
//                                  "CPU: <seconds of this process's CPU time>";
//                                  the slcan benchmark (bench/simulator/slcan_bench.py)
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
    if (status == 0 && argc > 2 && std::string(argv[1]) == "online") {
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
