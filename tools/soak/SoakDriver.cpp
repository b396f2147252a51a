// Runs "ZarnAPI Demo.exe" online for a long time, as a user would leave it:
// settings downloaded, online, polling on, the periodic request on, and one
// frame sent every second. It prints the demo process's memory and handle
// counts at the start, every report interval and at the end, then closes the
// demo through its OK button.
//
//   soak_driver SECONDS [REPORT-SECONDS [DEMO-ARGUMENTS...]]
//
// The figures are those of the demo process as seen from this one:
// working set and private bytes (GetProcessMemoryInfo), kernel handles
// (GetProcessHandleCount), GDI and USER objects (GetGuiResources). Wine
// answers 0 for the handles, the private bytes and the GUI objects of another
// process, so the handles are also counted by probing: every handle value
// that DuplicateHandle can copy out of the demo is one of its handles.
#include <windows.h>

#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/DemoWalk.h"
#include "ui/resource.h"

namespace {

void PrintHeader() {
    std::printf("%10s %14s %14s %8s %15s %6s %6s %10s\n", "elapsed_s", "working_set_kB",
                "private_kB", "handles", "handles_probed", "gdi", "user", "trace_rows");
}

// Handle values are multiples of 4; the probe stops at a value far above any
// the demo uses.
DWORD ProbeHandleCount(HANDLE process) {
    constexpr uintptr_t kLastProbed = 0x10000;
    DWORD count = 0;
    for (uintptr_t value = 4; value <= kLastProbed; value += 4) {
        HANDLE copy = nullptr;
        if (DuplicateHandle(process, reinterpret_cast<HANDLE>(value), GetCurrentProcess(), &copy, 0,
                            FALSE, DUPLICATE_SAME_ACCESS)) {
            ++count;
            CloseHandle(copy);
        }
    }
    return count;
}

bool PrintFigures(const DemoProcess& demo, HWND dialog, DWORD elapsedSeconds) {
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    DWORD handles = 0;
    if (!GetProcessMemoryInfo(demo.Handle(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                              sizeof memory) ||
        !GetProcessHandleCount(demo.Handle(), &handles))
        return false;
    std::printf("%10lu %14llu %14llu %8lu %15lu %6lu %6lu %10d\n", elapsedSeconds,
                static_cast<unsigned long long>(memory.WorkingSetSize / 1024),
                static_cast<unsigned long long>(memory.PrivateUsage / 1024), handles,
                ProbeHandleCount(demo.Handle()), GetGuiResources(demo.Handle(), GR_GDIOBJECTS),
                GetGuiResources(demo.Handle(), GR_USEROBJECTS),
                ListRowCount(dialog, IDC_LIST_TRACE));
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: soak_driver SECONDS [REPORT-SECONDS [DEMO-ARGUMENTS...]]\n");
        return 2;
    }
    DWORD seconds = std::strtoul(argv[1], nullptr, 10);
    DWORD reportSeconds = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 300;
    if (reportSeconds == 0)
        reportSeconds = 300;
    std::string arguments;
    for (int i = 3; i < argc; ++i)
        arguments += (i > 3 ? " " : "") + std::string(argv[i]);

    DemoWalk demo;
    if (!demo.Start(ProgramFolder(), arguments) || !demo.WalkToPolling() ||
        !demo.Click({IDC_CHECK_PERIODIC})) {
        std::fprintf(stderr, "soak_driver: %s\n", demo.Failure().c_str());
        return 1;
    }
    HWND dialog = demo.Dialog();
    std::printf("soak_driver: demo process %lu online for %lu s\n", demo.Process().Id(), seconds);
    PrintHeader();
    if (!PrintFigures(demo.Process(), dialog, 0)) {
        std::fprintf(stderr, "soak_driver: cannot read the demo's figures\n");
        return 1;
    }
    DWORD start = GetTickCount();
    DWORD nextReport = reportSeconds;
    for (;;) {
        Sleep(1000);
        DWORD elapsed = (GetTickCount() - start) / 1000;
        if (WaitForSingleObject(demo.Process().Handle(), 0) != WAIT_TIMEOUT) {
            std::fprintf(stderr, "soak_driver: the demo ended after %lu s\n", elapsed);
            return 1;
        }
        ClickControl(dialog, IDC_BTN_SEND);
        if (elapsed >= seconds) {
            std::printf("end:\n");
            PrintFigures(demo.Process(), dialog, elapsed);
            break;
        }
        if (elapsed >= nextReport) {
            PrintFigures(demo.Process(), dialog, elapsed);
            nextReport += reportSeconds;
        }
    }
    if (!demo.Close()) {
        std::fprintf(stderr, "soak_driver: %s\n", demo.Failure().c_str());
        return 1;
    }
    std::printf("soak_driver: the demo ended with exit code 0\n");
    return 0;
}
