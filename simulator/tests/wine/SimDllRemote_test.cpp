// The DLL joined to a socketcand server that is not ours: a small scripted
// server in this program, on a loopback port, speaking the protocol as real
// socketcand does. Frames with and without spaces reach the rows, remote and
// error frames and CAN FD frames are skipped, the demo's frame goes out as a
// send command; a refused connection, a refused bus and a server that never
// greets fail the Open with status 16 and the reason on the debugger output,
// leaving no thread behind; a connection that drops and one that falls silent
// without closing are joined again, and the outage is said.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimDllTestSupport.h"
#include "simulator/tests/support/LoopbackServer.h"

namespace simdll {
namespace {

using S = zarnsim::SimStatus;

// What the library says on the debugger output: OutputDebugStringA raises an
// exception that a vectored handler sees before any debugger would.
std::mutex g_saidLock;
std::string g_said;

LONG CALLBACK HearDebugOutput(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    if (record->ExceptionCode == DBG_PRINTEXCEPTION_C && record->NumberParameters >= 2) {
        std::lock_guard<std::mutex> hold(g_saidLock);
        g_said.append(reinterpret_cast<const char*>(record->ExceptionInformation[1]),
                      static_cast<size_t>(record->ExceptionInformation[0]));
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

std::string Said() {
    std::lock_guard<std::mutex> hold(g_saidLock);
    return g_said;
}

using zarnsim::test::LoopbackListener;
using zarnsim::test::ScriptedServer;
using Connection = zarnsim::test::ScriptedConnection;

class SimDllRemote : public SimDllTest {
  protected:
    void SetUp() override {
        SimDllTest::SetUp();
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        m_handler = AddVectoredExceptionHandler(1, HearDebugOutput);
        std::lock_guard<std::mutex> hold(g_saidLock);
        g_said.clear();
    }
    void TearDown() override {
        ZARNDLL_GoOffline(0);
        ZARNDLL_Close();
        ZARNDLL_Deinit();
        RemoveVectoredExceptionHandler(m_handler);
        WSACleanup();
        SimDllTest::TearDown();
    }
    void JoinConfig(uint16_t port, const std::string& more = "") {
        UseConfig("socketcand_remote = 127.0.0.1:" + std::to_string(port) + "\n" + more);
    }
    // Fetches every 10 ms until the row's latest update shows `data`, at most
    // `tries` times; updates of other rows are kept for their own question.
    bool RowShows(uint8_t row, const std::vector<uint8_t>& data, int tries = 300) {
        for (int i = 0; i < tries; ++i) {
            const Fetched fetched = Fetch();
            if (fetched.status == S::Ok && fetched.data.observedKind1) {
                const ObservedUpdateBlock& block = *fetched.data.observedKind1;
                for (size_t r = 0; r < block.recordsRead; ++r) {
                    const ObservedUpdateRecord& record = block.records[r];
                    m_latest[RowIndexOf(record)] = std::vector<uint8_t>(
                        DataOf(record), DataOf(record) + DataByteCountOf(record));
                }
            }
            if (m_latest[row] == data)
                return true;
            Sleep(10);
        }
        return false;
    }

  private:
    PVOID m_handler = nullptr;
    std::map<uint8_t, std::vector<uint8_t>> m_latest;
};

TEST_F(SimDllRemote, FramesOfARealServerReachTheRowsAndTheDemosFrameGoesOut) {
    std::atomic<bool> online{false};
    std::atomic<bool> sendHeard{false};
    ScriptedServer server([&](Connection& c, int) {
        if (!c.Handshake()) {
            return;
        }
        while (!online && !sendHeard) {
            Sleep(5);
        }
        // As socketcand writes them (no spaces), as some others do (spaces);
        // a remote frame, an error frame and a CAN FD frame to be skipped.
        c.Send("< frame 10A 1700000000.000100 0102030405060708 >"
               "< frame 200 1700000000.010000 AA BB >< rtr 300 1700000000.020000 >"
               "< error 00000004 1700000000.030000 0000080000000000 >"
               "< frame 300 1700000000.040000 000102030405060708090A0B0C0D0E0F >");
        sendHeard = c.Await("< send 123 4 AA 55 AA 55 >");
        while (!server.Stopping()) {
            c.Await("never", 1);
        }
    });
    JoinConfig(server.Port());
    BringTo(Phase::Online);
    online = true;
    EXPECT_TRUE(RowShows(0, {1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(RowShows(1, {0xAA, 0xBB}));
    ASSERT_EQ(AsStatus(ZARNDLL_SendFrame(0, 1)), S::Ok);
    for (int i = 0; i < 300 && !sendHeard; ++i)
        Sleep(10);
    EXPECT_TRUE(sendHeard);
    EXPECT_FALSE(RowShows(2, {0, 1, 2, 3, 4, 5, 6, 7}, 5)) << "the CAN FD frame was not skipped";
    ASSERT_EQ(AsStatus(ZARNDLL_GoOffline(0)), S::Ok);
    ASSERT_EQ(AsStatus(ZARNDLL_Close()), S::Ok);
    const std::string said = Said();
    EXPECT_NE(said.find("2 frames received; skipped: 1 remote frames, 1 error frames, 1 with "
                        "more than 8 data bytes"),
              std::string::npos)
        << said;
}

TEST_F(SimDllRemote, AnOpenThatCannotJoinFailsWithTheReasonAndLeavesNoThread) {
    ScriptedServer refusing([](Connection& c, int) {
        c.Send("< hi >");
        if (c.Await("< open can0 >"))
            c.Send("< error could not open bus >");
    });
    LoopbackListener mute; // accepts and then says nothing at all
    const uint16_t closedPort = FreeLoopbackPort();
    struct Case {
        uint16_t port;
        std::string reason;
    };
    const Case cases[] = {
        {closedPort, "connection refused"},
        {refusing.Port(), "'< error could not open bus >' in answer to open can0"},
        {mute.Port(), "no greeting from the server"},
    };
    const size_t threadsBefore = ThreadsOfThisProcess();
    for (const Case& c : cases) {
        JoinConfig(c.port);
        BringTo(Phase::Initialised);
        int32_t handle = 0;
        EXPECT_EQ(AsStatus(ZARNDLL_Open(5, 0, 0, 0, &handle)), S::ResourceFailure) << c.reason;
        const std::string line =
            "ZARNAPI simulator: socketcand 127.0.0.1:" + std::to_string(c.port) + ": " + c.reason +
            "\n";
        EXPECT_NE(Said().find(line), std::string::npos) << Said();
        EXPECT_EQ(AsStatus(ZARNDLL_Close()), S::NotOpened);
        EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore) << c.reason;
        ASSERT_EQ(AsStatus(ZARNDLL_Deinit()), S::Ok);
    }
}

TEST_F(SimDllRemote, ASimulatedBusKeyIsAConfigurationError) {
    JoinConfig(29536, "replay = drive.log\n");
    BringTo(Phase::Initialised);
    int32_t handle = 0;
    EXPECT_EQ(AsStatus(ZARNDLL_Open(5, 0, 0, 0, &handle)), S::ConfigError);
    EXPECT_NE(Said().find("zarnapi_sim_test.ini(2): replay: describes the simulated bus"),
              std::string::npos)
        << Said();
}

TEST_F(SimDllRemote, ALinkThatDropsOrFallsSilentIsJoinedAgain) {
    std::atomic<bool> online{false};
    std::atomic<bool> echoHeard{false};
    ScriptedServer server([&](Connection& c, int number) {
        if (!c.Handshake()) {
            return;
        }
        while (!online && !server.Stopping()) {
            Sleep(5);
        }
        const std::string data[] = {"01", "02", "03"};
        c.Send("< frame 10A 1700000000.000000 " + data[number < 3 ? number : 2] + " >");
        if (number == 0) {
            return; // dropped: the connection closes
        }
        if (number == 1) {
            // Silent without closing: the echo probe goes unanswered.
            echoHeard = c.Await("< echo >", 10);
            c.Await("never", 4);
            return;
        }
        while (!server.Stopping()) {
            c.Await("never", 1);
        }
    });
    JoinConfig(server.Port());
    BringTo(Phase::Online);
    online = true;
    EXPECT_TRUE(RowShows(0, {0x01}));
    // Back within the second's retry, and then silent: lost within 7 s.
    EXPECT_TRUE(RowShows(0, {0x02}, 500));
    EXPECT_TRUE(RowShows(0, {0x03}, 1500));
    EXPECT_TRUE(echoHeard);
    const std::string said = Said();
    EXPECT_NE(said.find("connection lost (the server closed the connection)"), std::string::npos)
        << said;
    EXPECT_NE(said.find("connection lost (the link fell silent (no answer to echo))"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(": back after "), std::string::npos) << said;
}

TEST_F(SimDllRemote, ThePeriodicRequestReachesTheServerEveryPeriodWithoutACall) {
    const std::string request = "< send 101 7 FE A9 81 00 00 00 12 >";
    std::atomic<size_t> requests{0};
    ScriptedServer server([&](Connection& c, int) {
        if (!c.Handshake()) {
            return;
        }
        // Each request answered by a control unit on the bus.
        size_t answered = 0;
        for (int i = 0; i < 90 && !server.Stopping() && c.Listen(100); ++i) {
            size_t heard = 0;
            for (size_t at = c.Heard().find(request); at != std::string::npos;
                 at = c.Heard().find(request, at + 1)) {
                ++heard;
            }
            for (; answered < heard; ++answered) {
                c.Send("< frame 541 0.0 810301002F >< frame 541 0.0 81000000FF >");
            }
            requests = heard;
        }
    });
    JoinConfig(server.Port(), "virtual_nodes = 0\n");
    BringTo(Phase::Online);
    ASSERT_EQ(AsStatus(ZARNDLL_DefineRequest(0x101, 0xFE, 0xA9, 0)), S::Ok);
    ASSERT_EQ(AsStatus(ZARNDLL_DefineRequestData(0x101, 0xFE, 0x81, 0, 0, 0, 0x12)), S::Ok);
    ASSERT_EQ(AsStatus(ZARNDLL_SetPeriodicRequest(1, 2000)), S::Ok);
    Sleep(7000); // no call for 7 s

    EXPECT_GE(requests.load(), 3u);
    // The cycles wait in the trace for the next fetch: the first one whole.
    const Fetched fetched = Fetch();
    ASSERT_EQ(fetched.status, S::Ok);
    ASSERT_TRUE(fetched.data.trace);
    EXPECT_EQ(fetched.data.trace->mode, TraceMode::Buffered);
    ASSERT_EQ(fetched.data.trace->recordsRead, 3u);
    EXPECT_EQ(IdentifierOf(fetched.data.trace->records[0]), 0x101u);
    EXPECT_EQ(IdentifierOf(fetched.data.trace->records[2]), 0x541u);
}

// The PC's clock as Unix time, in microseconds.
uint64_t UnixMicros() {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    const uint64_t ticks = (uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
    return ticks / 10 - 11'644'473'600'000'000ull;
}

TEST_F(SimDllRemote, AStalledServersBurstIsNeverStampedAfterItReachedTheTools) {
    // The server's clock is the PC's; a frame every 10 ms for 2 s, then a
    // TCP stall of 3 s whose frames come in one burst, then 2 s more.
    ScriptedServer server([&](Connection& c, int) {
        if (!c.Handshake()) {
            return;
        }
        std::string held;
        const uint64_t startUs = UnixMicros();
        for (uint64_t sent = 0; !server.Stopping() && UnixMicros() < startUs + 7'000'000;) {
            const uint64_t nowUs = UnixMicros();
            for (; startUs + sent * 10'000 <= nowUs; ++sent) {
                const uint64_t stampUs = startUs + sent * 10'000;
                char line[64];
                std::snprintf(line, sizeof line, "< frame 10A %llu.%06llu 01 >",
                              static_cast<unsigned long long>(stampUs / 1'000'000),
                              static_cast<unsigned long long>(stampUs % 1'000'000));
                held += line;
            }
            const bool stalled = nowUs >= startUs + 2'000'000 && nowUs < startUs + 5'000'000;
            if (!stalled && !held.empty()) {
                c.Send(held);
                held.clear();
            }
            Sleep(2);
        }
        while (!server.Stopping()) {
            c.Await("never", 1);
        }
    });
    const uint16_t toolsPort = FreeLoopbackPort();
    JoinConfig(server.Port(), "socketcand = 127.0.0.1:" + std::to_string(toolsPort) + "\n");
    BringTo(Phase::Online);
    zarnsim::test::ToolClient tool(toolsPort);
    ASSERT_TRUE(tool.Connected());
    tool.Send("< open zarn0 >< rawmode >");
    // Each frame's stamp against the time it reached the tool.
    size_t readTo = 0;
    size_t frames = 0;
    int64_t worstAheadUs = 0;
    for (const uint64_t endUs = UnixMicros() + 7'500'000; UnixMicros() < endUs;) {
        const std::string& text = tool.Text();
        const int64_t cameUs = static_cast<int64_t>(UnixMicros());
        for (size_t at = text.find("< frame ", readTo); at != std::string::npos;
             at = text.find("< frame ", readTo)) {
            const size_t end = text.find('>', at);
            if (end == std::string::npos) {
                break;
            }
            unsigned long long seconds = 0;
            unsigned long long micros = 0;
            if (std::sscanf(text.c_str() + at, "< frame %*s %llu.%llu", &seconds, &micros) == 2) {
                const int64_t stampUs = static_cast<int64_t>(seconds * 1'000'000 + micros);
                worstAheadUs = std::max(worstAheadUs, stampUs - cameUs);
                ++frames;
            }
            readTo = end;
        }
        Sleep(1);
    }
    EXPECT_GT(frames, 400u);
    EXPECT_LE(worstAheadUs, 5'000) << "a frame stamped after it reached the tool";
    ASSERT_EQ(AsStatus(ZARNDLL_GoOffline(0)), S::Ok);
    ASSERT_EQ(AsStatus(ZARNDLL_Close()), S::Ok);
    EXPECT_EQ(Said().find("clock stepped"), std::string::npos) << Said();
}

} // namespace
} // namespace simdll
