// The DLL's socketcand server on Winsock: it listens from Open to Close on the
// configured loopback port only, opening and closing again and again leaves
// neither a thread nor a bound port behind, and its frames carry the PC's time.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "SimDllTestSupport.h"
#include "simulator/tests/support/LoopbackServer.h"

namespace simdll {
namespace {

using S = zarnsim::SimStatus;

class SimDllSocketcand : public SimDllTest {
  protected:
    void SetUp() override {
        SimDllTest::SetUp();
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    }
    void TearDown() override {
        ZARNDLL_Close();
        ZARNDLL_Deinit();
        WSACleanup();
        SimDllTest::TearDown();
    }
};

// Connects to the port; what the first receive brings ("" when none came
// within a second or nobody listens). With `then`, sends it and adds what
// comes until the server ends the connection (which leaves the server's side
// in TIME_WAIT, as a real session would).
std::string Greeting(uint16_t port, const std::string& then = "") {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const DWORD limitMs = 1000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limitMs), sizeof limitMs);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string text;
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        char buffer[256];
        int got = recv(s, buffer, sizeof buffer, 0);
        text.assign(buffer, got > 0 ? static_cast<size_t>(got) : 0);
        if (!then.empty() && got > 0) {
            send(s, then.data(), static_cast<int>(then.size()), 0);
            for (int tries = 0; tries < 10 && (got = recv(s, buffer, sizeof buffer, 0)) > 0;
                 ++tries)
                text.append(buffer, static_cast<size_t>(got));
        }
    }
    closesocket(s);
    return text;
}

TEST_F(SimDllSocketcand, ListensFromOpenToCloseAndLeavesNothingBehind) {
    const uint16_t port = FreeLoopbackPort();
    UseConfig("virtual_nodes = off\nsocketcand = 127.0.0.1:" + std::to_string(port) + "\n");
    const size_t threadsBefore = ThreadsOfThisProcess();
    for (int round = 0; round < 5; ++round) {
        BringTo(Phase::Initialised);
        EXPECT_EQ(Greeting(port), "") << "round " << round << ": listening before Open";
        int32_t handle = 0;
        ASSERT_EQ(AsStatus(ZARNDLL_Open(5, 0, 0, 0, &handle)), S::Ok) << "round " << round;
        EXPECT_EQ(Greeting(port), "< hi >") << "round " << round;
        EXPECT_EQ(Greeting(port, "< open can0 >"), "< hi >< error could not open bus >")
            << "round " << round;
        EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore + 1) << "round " << round;
        ASSERT_EQ(AsStatus(ZARNDLL_Close()), S::Ok);
        ASSERT_EQ(AsStatus(ZARNDLL_Deinit()), S::Ok);
        EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore) << "round " << round;
        EXPECT_EQ(Greeting(port), "") << "round " << round << ": still listening after Close";
    }
}

TEST_F(SimDllSocketcand, APortTakenFailsTheOpen) {
    const SOCKET taken = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(taken, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(taken, 1), 0);
    int size = sizeof address;
    getsockname(taken, reinterpret_cast<sockaddr*>(&address), &size);
    UseConfig("socketcand = 127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "\n");
    BringTo(Phase::Initialised);
    int32_t handle = 0;
    EXPECT_EQ(AsStatus(ZARNDLL_Open(5, 0, 0, 0, &handle)), S::ResourceFailure);
    EXPECT_EQ(AsStatus(ZARNDLL_Close()), S::NotOpened);
    closesocket(taken);
}

TEST_F(SimDllSocketcand, ABadValueIsAConfigurationError) {
    UseConfig("seed = 2\nsocketcand = 127.0.0.1:99999\n");
    BringTo(Phase::Initialised);
    int32_t handle = 0;
    EXPECT_EQ(AsStatus(ZARNDLL_Open(5, 0, 0, 0, &handle)), S::ConfigError);
}

// The PC's clock as Unix time in seconds.
double PcUnixSeconds() {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    const ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    constexpr ULONGLONG kUnixEpochTicks = 116444736000000000ull; // 1970 in 100 ns since 1601
    return static_cast<double>(ticks - kUnixEpochTicks) / 1e7;
}

TEST_F(SimDllSocketcand, FramesCarryThePcsClockAsUnixTime) {
    const uint16_t port = FreeLoopbackPort();
    UseConfig("socketcand = 127.0.0.1:" + std::to_string(port) + "\n");
    BringTo(Phase::Online);
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const DWORD limitMs = 100;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limitMs), sizeof limitMs);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::string hello = "< open zarn0 >< rawmode >";
    send(s, hello.data(), static_cast<int>(hello.size()), 0);

    // The bus moves at each fetch; its frames reach the client soon after.
    std::string received;
    size_t end = std::string::npos;
    for (int tries = 0; tries < 100 && end == std::string::npos; ++tries) {
        ASSERT_EQ(Fetch().status, S::Ok);
        char buffer[4096];
        const int got = recv(s, buffer, sizeof buffer, 0);
        if (got > 0)
            received.append(buffer, static_cast<size_t>(got));
        const size_t frame = received.find("< frame ");
        end = frame == std::string::npos ? frame : received.find(" >", frame);
    }
    closesocket(s);
    ZARNDLL_GoOffline(0);
    ASSERT_NE(end, std::string::npos) << "no frame line in: " << received;
    // "< frame 10A 1765712345.123456 0102 >": the second word is the time.
    const size_t frame = received.find("< frame ");
    char id[16];
    double seconds = 0;
    ASSERT_EQ(std::sscanf(received.c_str() + frame, "< frame %15s %lf", id, &seconds), 2)
        << received.substr(frame, end + 2 - frame);
    EXPECT_NEAR(seconds, PcUnixSeconds(), 2.0) << received.substr(frame, end + 2 - frame);
}

} // namespace
} // namespace simdll

namespace simdll {
namespace {

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST_F(SimDllSocketcand, ToolsHearTheBusAndEachOtherWithoutACall) {
    const uint16_t port = FreeLoopbackPort();
    UseConfig("socketcand = 127.0.0.1:" + std::to_string(port) + "\n");
    BringTo(Phase::Online);
    zarnsim::test::ToolClient listener(port);
    zarnsim::test::ToolClient sender(port);
    ASSERT_TRUE(listener.Connected() && sender.Connected());
    listener.Send("< open zarn0 >< rawmode >");
    sender.Send("< open zarn0 >< rawmode >");
    Sleep(200);
    sender.Send("< send 123 2 AA 55 >");
    Sleep(1800); // no call for 2 s

    const std::string heard = listener.Text();
    // The virtual nodes' 10A every 10 ms, from 100 ms after raw mode.
    EXPECT_GT(Count(heard, "< frame 10A "), 150u) << heard.substr(0, 300);
    EXPECT_EQ(Count(heard, "< frame 123 "), 1u) << "the other tool's frame";
    EXPECT_NE(heard.find(" AA55 >"), std::string::npos);
    ZARNDLL_GoOffline(0);
}

} // namespace
} // namespace simdll
