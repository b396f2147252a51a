// The simulated library served over socketcand natively (POSIX sockets), for
// a tester in another process, as the demo would have it: the configuration
// file given, the demo's download at 500 kbit/s, online, polled every 100 ms.
//   served_simulator CONFIG   prints "online" once its server serves the bus;
//                             goes offline and closes when standard input ends
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "control/SettingsDownload.h"
#include "simulator/config/ConfigLoader.h"
#include "simulator/library/ConditionWaiter.h"
#include "simulator/library/SimulatedInterface.h"
#include "simulator/socketcand/server/SocketcandServer.h"
#include "simulator/tests/support/RealTime.h"

namespace {

using namespace zarnsim;
using test::SteadyNs;

constexpr uint32_t kWord500k = 0x49C0;

void Say(const std::string& text) {
    std::fprintf(stderr, "served_simulator: %s\n", text.c_str());
}

// False once standard input has ended; waits at most timeoutMs for it.
bool InputOpen(int timeoutMs) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, timeoutMs) <= 0) {
        return true;
    }
    char buffer[256];
    return read(STDIN_FILENO, buffer, sizeof buffer) > 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        Say("usage: served_simulator CONFIG");
        return 2;
    }
    const std::string path = argv[1];
    socketcand::SocketcandServer server(SteadyNs, Say);
    SimulatedInterface device(
        SteadyNs, [path] { return LoadConfigFile(path); }, &server, Say,
        std::make_unique<ConditionWaiter>(SteadyNs));
    int32_t handle = 0;
    device.Init("ZARN32.DLL");
    if (device.Open(5, 0, 0, 0, &handle) != SimStatus::Ok) {
        Say("cannot open the library with " + path);
        return 1;
    }
    DownloadSettings(device, {3, kWord500k}, {0x541, 0x7E8});
    if (device.GoOnline() != SimStatus::Ok) {
        Say("cannot go online");
        return 1;
    }
    std::printf("online\n");
    std::fflush(stdout);
    while (InputOpen(100)) {
        const uint8_t* buffer = nullptr;
        uint16_t blocks = 0;
        device.GetOnlineData(&buffer, &blocks);
        device.ReleaseOnlineData();
    }
    device.GoOffline(0);
    device.Close();
    device.Deinit();
    return 0;
}
