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

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimDllTestSupport.h"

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

// One accepted connection of the scripted server.
class Connection {
  public:
    explicit Connection(SOCKET s) : m_socket(s) {}
    void Send(const std::string& text) {
        send(m_socket, text.data(), static_cast<int>(text.size()), 0);
    }
    // Receives until `text` came or `seconds` passed; true when it came.
    bool Await(const std::string& text, int seconds = 10) {
        for (int i = 0; i < seconds * 20 && m_heard.find(text) == std::string::npos; ++i) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(m_socket, &readable);
            timeval wait{0, 50000};
            if (select(0, &readable, nullptr, nullptr, &wait) == 1) {
                char buffer[4096];
                const int got = recv(m_socket, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    return false;
                }
                m_heard.append(buffer, static_cast<size_t>(got));
            }
        }
        return m_heard.find(text) != std::string::npos;
    }
    // The handshake as socketcand answers it, for the bus `bus`.
    bool Handshake(const std::string& bus = "can0") {
        Send("< hi >");
        if (!Await("< open " + bus + " >")) {
            return false;
        }
        Send("< ok >");
        if (!Await("< rawmode >")) {
            return false;
        }
        Send("< ok >");
        return true;
    }
    const std::string& Heard() const { return m_heard; }

  private:
    SOCKET m_socket;
    std::string m_heard;
};

// A loopback listener whose thread runs `script` for each connection in turn
// (with its number from 0); a script that returns closes its connection.
class ScriptedServer {
  public:
    using Script = std::function<void(Connection&, int)>;
    explicit ScriptedServer(Script script) : m_script(std::move(script)) {
        m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        listen(m_listener, 4);
        int size = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~ScriptedServer() {
        m_stop = true;
        m_thread.join();
        closesocket(m_listener);
    }
    uint16_t Port() const { return m_port; }
    bool Stopping() const { return m_stop; }

  private:
    void Run() {
        for (int number = 0; !m_stop;) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(m_listener, &readable);
            timeval wait{0, 50000};
            if (select(0, &readable, nullptr, nullptr, &wait) != 1) {
                continue;
            }
            const SOCKET s = accept(m_listener, nullptr, nullptr);
            if (s == INVALID_SOCKET) {
                continue;
            }
            Connection connection(s);
            m_script(connection, number++);
            closesocket(s);
        }
    }

    Script m_script;
    SOCKET m_listener = INVALID_SOCKET;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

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
    ScriptedServer mute([&](Connection& c, int) { c.Await("never", 5); });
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

} // namespace
} // namespace simdll
