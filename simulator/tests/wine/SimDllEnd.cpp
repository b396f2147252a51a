// A program that ends with the library open and busy, as the demo does when
// its dialog is closed while online (closing the dialog calls nothing): the
// library served (two tools connected, one sending) and joined to a server,
// online, its periodic request on. It returns from main, and its exit code
// is 0 only if the library's end takes no lock and joins no thread.
//   sim_end_test busy          as above
//   sim_end_test reconnecting  the joined server went away: the library is
//                              trying to join it again when the process ends
//   sim_end_test lock-held     a thread died holding the library's one lock
//                              and the tools' hand-over's (the seams library's
//                              ZarnTestDieHoldingTheLocks)
#include <winsock2.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "LoadedLibrary.h"
#include "SimDllTestSupport.h"
#include "control/SettingsDownload.h"
#include "simulator/tests/support/LoopbackServer.h"

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "sim_end_test: %s\n", what);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "busy";
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    auto server = std::make_unique<zarnsim::test::ScriptedServer>(
        [](zarnsim::test::ScriptedConnection& c, int) {
            if (c.Handshake()) {
                for (int i = 0; i < 100 && c.Listen(50); ++i) {
                    c.Send("< frame 10A 1700000000.000000 01 >");
                }
            }
        });
    const uint16_t port = simdll::FreeLoopbackPort();
    const std::string config = simdll::ProgramFolder() + "end_test_" + mode + ".ini";
    std::ofstream(config) << "socketcand = 127.0.0.1:" << port
                          << "\nsocketcand_remote = 127.0.0.1:" << server->Port()
                          << "\nvirtual_nodes = 0\n";
    SetEnvironmentVariableA("ZARNAPI_SIM_CONFIG", config.c_str());

    simdll::LoadedLibrary library(simdll::ProgramFolder() + "ZARNAPI.dll");
    if (!library.Loaded()) {
        return Fail("cannot load the library");
    }
    int32_t handle = 0;
    if (library.Init("ZARN32.DLL") != 0 || library.Open(5, 0, 0, 0, &handle) != 0 ||
        library.SetBusTiming(3, 0x49C0) != 0 || library.GoOnline() != 0 ||
        library.DefineRequest(0x101, 0xFE, 0xA9, 0) != 0 ||
        library.DefineRequestData(0x101, 0xFE, 0x81, 0, 0, 0, 0x12) != 0 ||
        library.SetPeriodicRequest(1, 10) != 0) {
        return Fail("cannot bring the library online");
    }
    zarnsim::test::ToolClient listener(port);
    zarnsim::test::ToolClient sender(port);
    listener.Send("< open zarn0 >< rawmode >");
    sender.Send("< open zarn0 >< rawmode >");
    // One tool sends on and on, the demo's calls go on: the process ends in
    // the middle of it all.
    std::thread([&sender] {
        for (;;) {
            sender.Send("< send 123 2 AA 55 >");
            Sleep(1);
        }
    }).detach();
    std::thread([&library] {
        for (;;) {
            const uint8_t* buffer = nullptr;
            uint16_t blocks = 0;
            if (library.GetOnlineData(&buffer, &blocks) == 0) {
                library.ReleaseOnlineData();
            }
            Sleep(1);
        }
    }).detach();
    Sleep(500);
    if (mode == "reconnecting") {
        server.reset(); // gone: the library tries again every second
        Sleep(1500);
    } else if (mode == "lock-held") {
        using Seam = void (*)();
        const auto seam = reinterpret_cast<Seam>(
            reinterpret_cast<void*>(GetProcAddress(library.module, "ZarnTestDieHoldingTheLocks")));
        if (seam == nullptr) {
            return Fail("this library has no test seam");
        }
        seam();
        Sleep(200);
    }
    std::printf("sim_end_test %s: ending with the library open\n", mode.c_str());
    std::fflush(stdout);
    // The end: ExitProcess, with every thread of the library where it is.
    ExitProcess(0);
}
