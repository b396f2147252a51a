// The library on an slcan adapter at a pseudo-terminal, natively, for
// slcan_link_bench.py beside this file: its bus served to tools on
// 127.0.0.1:PORT. Opens at once and prints "Open: <status>"; then commands on
// standard input, one a line:
//   online   Go Online at 500 kbit/s
//   cpu      prints "CPU: <seconds of this process's CPU time since the last cpu>"
//   end      Go Offline, Close; what the library said goes to standard error
// Usage: sim_slcan_host /dev/pts/N PORT
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "bench/simulator/ProcessClocks.h"
#include "control/SettingsDownload.h"
#include "simulator/library/ConditionWaiter.h"
#include "simulator/library/SimulatedInterface.h"
#include "simulator/platform/SerialTransport.h"
#include "simulator/socketcand/server/SocketcandServer.h"

using namespace zarnsim;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sim_slcan_host /dev/pts/N PORT\n");
        return 2;
    }
    const std::string tty = argv[1];
    SimConfig config;
    config.slcanPort = "COM1"; // the port is the pseudo-terminal below
    config.virtualNodes = false;
    config.toolsServer = Endpoint{"127.0.0.1", static_cast<uint16_t>(std::atoi(argv[2]))};
    const auto say = [](const std::string& text) {
        std::fprintf(stderr, "ZARNAPI simulator: %s\n", text.c_str());
    };
    socketcand::SocketcandServer server(MonotonicNs, say);
    SimulatedInterface device(
        MonotonicNs,
        [&] {
            return ConfigLoad{config, {}};
        },
        &server, say, std::make_unique<ConditionWaiter>(MonotonicNs));
    device.UseLinkTransport([tty] { return net::MakeSerialTransport(tty, 115200); });
    int32_t handle = 0;
    device.Init("ZARN32.DLL");
    const SimStatus status = device.Open(5, 0, 0, 0, &handle);
    std::printf("Open: %d\n", static_cast<int>(status));
    std::fflush(stdout);
    double cpuFrom = ProcessCpuSeconds();
    for (std::string command; std::getline(std::cin, command) && command != "end";) {
        if (command == "online") {
            DownloadSettings(device, {3, 0x49C0}, std::vector<uint32_t>{}); // 500 kbit/s
            device.GoOnline();
        } else if (command == "cpu") {
            const double now = ProcessCpuSeconds();
            std::printf("CPU: %.4f\n", now - cpuFrom);
            std::fflush(stdout);
            cpuFrom = now;
        }
    }
    device.GoOffline(0);
    device.Close();
    device.Deinit();
    return 0;
}
