// The socketcand server on real loopback sockets with the simulator behind
// it: what a client sends reaches the demo's observed row, the bus's frames
// reach the client, and opening and closing the library again and again
// leaves the port free for the next Open.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "simulator/socketcand/server/ClientSession.h"
#include "simulator/socketcand/server/SocketcandServer.h"
#include "simulator/platform/Sockets.h"
#include "simulator/tests/support/SimTestSupport.h"

namespace zarnsim {
namespace {

using namespace net;

// A blocking loopback client whose every receive gives up after a second.
class Client {
  public:
    explicit Client(uint16_t port) {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        timeval limit{1, 0};
        setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected =
            connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { CloseSocket(m_socket); }
    bool Connected() const { return m_connected; }
    void Send(const std::string& text) {
        ASSERT_EQ(send(m_socket, text.data(), text.size(), kSendFlags),
                  static_cast<ssize_t>(text.size()));
    }
    // What one receive brings; empty when the connection ended or nothing came.
    std::string Receive() {
        char buffer[65536];
        const ssize_t got = recv(m_socket, buffer, sizeof buffer, 0);
        return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
    }
    // Receives until `text` came, at most `tries` receives.
    bool AwaitText(const std::string& text, int tries = 20) {
        std::string all;
        for (int i = 0; i < tries && all.find(text) == std::string::npos; ++i) {
            all += Receive();
        }
        return all.find(text) != std::string::npos;
    }

  private:
    Socket m_socket;
    bool m_connected = false;
};

struct ServedSimulator {
    std::atomic<uint64_t> nowNs{1'000'000'000};
    SimConfig config;
    socketcand::SocketcandServer server{[this] { return nowNs.load(); }, [](const std::string&) {}};
    Simulator sim{[this] { return nowNs.load(); },
                  [this] {
                      return ConfigLoad{config, {}};
                  },
                  &server};

    ServedSimulator() {
        config.toolsServer = Endpoint{"127.0.0.1", 0}; // any free port; Port() tells which
        config.virtualNodes = false;
        sim.Init("ZARN32.DLL");
    }
    ~ServedSimulator() {
        sim.GoOffline(0);
        sim.Close();
    }
    SimStatus Open() {
        int32_t handle = 0;
        return sim.Open(5, 0, 0, 0, &handle);
    }
};

TEST(SocketcandServer, ClientFramesReachTheDemoAndBusFramesTheClient) {
    ServedSimulator served;
    ASSERT_EQ(served.Open(), SimStatus::Ok);
    // 500 kbit/s, row 0 observing 300.
    DownloadSettings(served.sim, {3, 0x49C0}, {0x300});
    ASSERT_EQ(served.sim.GoOnline(), SimStatus::Ok);

    Client sender(served.server.Port());
    Client listener(served.server.Port());
    ASSERT_TRUE(sender.Connected() && listener.Connected());
    for (Client* client : {&sender, &listener}) {
        EXPECT_EQ(client->Receive(), "< hi >");
        client->Send("< open zarn0 >");
        EXPECT_EQ(client->Receive(), "< ok >");
        client->Send("< rawmode >");
        EXPECT_EQ(client->Receive(), "< ok >");
    }
    served.nowNs += socketcand::ClientSession::kFirstFramePauseNs;
    sender.Send("< send 300 4 de ad be ef >< echo >");
    EXPECT_EQ(sender.Receive(), "< echo >"); // the send before it is taken by now

    // The frame waits in the inbox until the bus runs again.
    served.nowNs += 10'000'000;
    served.sim.AdvanceToNow();
    EXPECT_TRUE(listener.AwaitText(" DEADBEEF >")) << "the other client did not get it";

    const uint8_t* buffer = nullptr;
    uint16_t blocks = 0;
    ASSERT_EQ(served.sim.GetOnlineData(&buffer, &blocks), SimStatus::Ok);
    const OnlineData data = ReadOnlineData(buffer, kMaxOnlineDataBytes, blocks);
    served.sim.ReleaseOnlineData();
    ASSERT_TRUE(data.observedKind1);
    ASSERT_EQ(data.observedKind1->recordsRead, 1u);
    const ObservedUpdateRecord& row = data.observedKind1->records[0];
    EXPECT_EQ(RowIndexOf(row), 0u);
    ASSERT_EQ(DataByteCountOf(row), 4u);
    EXPECT_EQ(std::vector<uint8_t>(DataOf(row), DataOf(row) + 4),
              (std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));

    // The demo's own frame (the download's transmit frame) goes to both clients.
    ASSERT_EQ(served.sim.SendFrame(0, 1), SimStatus::Ok);
    served.nowNs += 10'000'000;
    served.sim.AdvanceToNow();
    EXPECT_TRUE(sender.AwaitText("< frame 123 "));
    EXPECT_TRUE(listener.AwaitText("< frame 123 "));
}

TEST(SocketcandServer, OpenAndCloseAgainAndAgainFreesThePort) {
    ServedSimulator served;
    ASSERT_EQ(served.Open(), SimStatus::Ok);
    const uint16_t port = served.server.Port();
    ASSERT_NE(port, 0);
    served.config.toolsServer->port = port;
    for (int round = 0; round < 5; ++round) {
        {
            Client client(port);
            ASSERT_TRUE(client.Connected()) << "round " << round;
            EXPECT_EQ(client.Receive(), "< hi >");
            ASSERT_EQ(served.sim.Close(), SimStatus::Ok);
            EXPECT_EQ(client.Receive(), "") << "the connection ends with Close";
        }
        Client refused(port);
        EXPECT_FALSE(refused.Connected()) << "nobody listens after Close";
        ASSERT_EQ(served.Open(), SimStatus::Ok) << "round " << round;
    }
    // A port taken: Open fails and leaves nothing open.
    ServedSimulator other;
    other.config.toolsServer->port = port;
    EXPECT_EQ(other.Open(), SimStatus::ResourceFailure);
    EXPECT_EQ(other.sim.Close(), SimStatus::NotOpened);
}

} // namespace
} // namespace zarnsim
