// A serial port as a link's transport, on a pseudo-terminal whose other end
// the test holds as the adapter: bytes both ways, a wait that a wake-up or a
// byte ends at once, a write the adapter does not take failing after its
// wait, an unplug (the other end closed) failing the read, and the reasons
// an open fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "simulator/platform/SerialTransport.h"
#include "simulator/tests/support/RealTime.h"

namespace zarnsim::net {
namespace {

constexpr uint64_t kMs = 1'000'000;

// The adapter's end of a pseudo-terminal, raw, and the port's path.
struct Adapter {
    Adapter() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master, 0);
        grantpt(master);
        unlockpt(master);
        path = ptsname(master);
        termios settings{};
        tcgetattr(master, &settings);
        cfmakeraw(&settings);
        tcsetattr(master, TCSANOW, &settings);
    }
    ~Adapter() { Hang(); }
    void Hang() {
        if (master >= 0) {
            close(master);
            master = -1;
        }
    }
    std::string ReadSome() {
        char buffer[256];
        for (int tries = 0; tries < 100; ++tries) {
            const ssize_t got = read(master, buffer, sizeof buffer);
            if (got > 0) {
                return std::string(buffer, static_cast<size_t>(got));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "";
    }
    int master = -1;
    std::string path;
};

std::unique_ptr<LinkTransport> OpenOn(const Adapter& adapter) {
    std::unique_ptr<LinkTransport> port = MakeSerialTransport(adapter.path, 115200);
    EXPECT_EQ(port->Prepare(), "");
    EXPECT_EQ(port->Open(0, 0, [] { return false; }), "");
    return port;
}

TEST(SerialTransport, BytesBothWaysAndAWaitEndedByAByteOrAWakeUp) {
    Adapter adapter;
    std::unique_ptr<LinkTransport> port = OpenOn(adapter);
    EXPECT_TRUE(port->Write("C\r", 2));
    EXPECT_EQ(adapter.ReadSome(), "C\r");
    EXPECT_EQ(port->Wait(10 * kMs), LinkTransport::Event::TimedOut);

    ASSERT_EQ(write(adapter.master, "V1013\r", 6), 6);
    EXPECT_EQ(port->Wait(5000 * kMs), LinkTransport::Event::Readable);
    char buffer[64];
    const int got = port->Read(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0), "V1013\r");

    std::thread waker([&] { port->Wake(); });
    waker.join();
    const uint64_t startNs = test::SteadyNs();
    EXPECT_EQ(port->Wait(5000 * kMs), LinkTransport::Event::Woken);
    EXPECT_LT(test::SteadyNs() - startNs, 1000 * kMs);
    EXPECT_TRUE(port->Alive());
}

TEST(SerialTransport, AWriteTheAdapterDoesNotTakeFailsAfterItsWait) {
    Adapter adapter; // reads nothing: the terminal's buffer fills
    std::unique_ptr<LinkTransport> port = OpenOn(adapter);
    const std::string chunk(4096, 't');
    bool written = true;
    for (int i = 0; i < 1000 && written; ++i) {
        written = port->Write(chunk.data(), chunk.size());
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(port->FailReason(), "a write did not go out in time");
}

TEST(SerialTransport, AnUnpluggedAdapterFailsTheRead) {
    Adapter adapter;
    std::unique_ptr<LinkTransport> port = OpenOn(adapter);
    adapter.Hang();
    EXPECT_EQ(port->Wait(5000 * kMs), LinkTransport::Event::Readable);
    char buffer[16];
    EXPECT_EQ(port->Read(buffer, sizeof buffer), -1);
    EXPECT_EQ(port->FailReason(), "a read failed");
}

TEST(SerialTransport, AnOpenThatFailsSaysWhy) {
    std::unique_ptr<LinkTransport> port = MakeSerialTransport("/dev/no-such-port", 115200);
    ASSERT_EQ(port->Prepare(), "");
    EXPECT_EQ(port->Open(0, 0, [] { return false; }), "the port does not exist");
    const PortErrors errors{2, 1, 0, 0};
    EXPECT_EQ(errors.Text(), "; the port's errors: 2 overruns, 1 framing error");
    EXPECT_EQ(PortErrors{}.Text(), "");
}

} // namespace
} // namespace zarnsim::net
