// The library joined to a remote socketcand server over real loopback
// sockets, with the library's own server as the remote: library A serves its
// virtual bus, library B joins it. A's frames reach B's rows, B's frames reach
// A's bus and A's other clients, B's periodic request collects the answers of
// a unit that is a socketcand client of A; a refused connection, a refused
// bus and a server that never greets fail B's Open; a server that goes away
// and comes back is joined again.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "simulator/link/LinkRunner.h"
#include "simulator/platform/Sockets.h"
#include "simulator/socketcand/client/SocketcandClient.h"
#include "simulator/socketcand/server/SocketcandServer.h"
#include "simulator/tests/support/LoopbackServer.h"
#include "simulator/tests/support/RealTime.h"
#include "simulator/tests/support/SaidLines.h"
#include "simulator/tests/support/SimTestSupport.h"
#include "simulator/tests/support/TextCount.h"

namespace zarnsim {
namespace {

using namespace net;

using test::SteadyNs;

// A library on the steady clock with a fixed configuration; its socketcand
// server and client report to `said`.
struct Library {
    SimConfig config;
    test::SaidLines said;
    socketcand::SocketcandServer server{SteadyNs, [this](const std::string& s) { said.Add(s); }};
    // The PC's clock as this library sees it: a server whose clock is off is
    // a library with an offset here.
    int64_t unixOffsetNs = 0;
    Simulator sim{SteadyNs,
                  [this] {
                      return ConfigLoad{config, {}};
                  },
                  &server, [this](const std::string& s) { said.Add(s); },
                  [this] { return SystemUnixNs() + static_cast<uint64_t>(unixOffsetNs); }};

    Library() { sim.Init("ZARN32.DLL"); }
    ~Library() {
        sim.GoOffline(0);
        sim.Close();
    }
    SimStatus Open() {
        int32_t handle = 0;
        return sim.Open(5, 0, 0, 0, &handle);
    }
    SimStatus OnlineObserving(const std::vector<uint32_t>& identifiers) {
        DownloadSettings(sim, {3, 0x49C0}, identifiers); // 500 kbit/s
        return sim.GoOnline();
    }
    OnlineData Fetch() { return FetchOnlineData(sim); }
};

// Library A serving its virtual bus on a free loopback port.
void Serve(Library& a, uint16_t port = 0) {
    a.config.toolsServer = Endpoint{"127.0.0.1", port};
    ASSERT_EQ(a.Open(), SimStatus::Ok);
    ASSERT_EQ(a.OnlineObserving({0x10A, 0x123}), SimStatus::Ok);
}

void JoinTo(Library& b, uint16_t port, const std::string& bus = "zarn0",
            const std::string& host = "127.0.0.1") {
    b.config.joinedServer = Endpoint{host, port};
    b.config.joinedBusName = bus;
}

// The frames cross two threads and a socket: up to 5 s.
bool Eventually(const std::function<bool()>& step, int tries = 500) {
    return test::Eventually(step, tries);
}

std::optional<std::vector<uint8_t>> RowData(const OnlineData& data, uint8_t row) {
    if (!data.observedKind1) {
        return std::nullopt;
    }
    for (size_t i = 0; i < data.observedKind1->recordsRead; ++i) {
        const ObservedUpdateRecord& record = data.observedKind1->records[i];
        if (RowIndexOf(record) == row) {
            return std::vector<uint8_t>(DataOf(record), DataOf(record) + DataByteCountOf(record));
        }
    }
    return std::nullopt;
}

using RawClient = test::ToolClient;

TEST(SocketcandClient, TwoLibrariesOnOneBus) {
    Library a;
    Serve(a);
    const uint16_t port = a.server.Port();
    Library b;
    JoinTo(b, port, "zarn0", "localhost"); // a host name, looked up
    ASSERT_EQ(b.Open(), SimStatus::Ok) << b.said.All();
    ASSERT_EQ(b.OnlineObserving({0x10A, 0x200}), SimStatus::Ok);

    // A's virtual nodes on B's rows, with their data.
    std::optional<std::vector<uint8_t>> row0;
    ASSERT_TRUE(Eventually([&] {
        a.sim.AdvanceToNow();
        row0 = RowData(b.Fetch(), 0);
        return row0.has_value();
    })) << b.said.All();
    EXPECT_EQ(row0->size(), 8u);

    // B's transmit frame (0x123) on A's bus: A's row 1, and in B's direct
    // trace as Tx.
    ASSERT_EQ(b.sim.SendFrame(0, 1), SimStatus::Ok);
    const OnlineData sent = b.Fetch();
    ASSERT_TRUE(sent.trace);
    EXPECT_EQ(sent.trace->mode, TraceMode::Direct);
    ASSERT_GE(sent.trace->recordsRead, 1u);
    EXPECT_EQ(IdentifierOf(sent.trace->records[0]), 0x123u);
    EXPECT_EQ(DirectionOf(sent.trace->records[0]), FrameDirection::Transmitted);
    EXPECT_TRUE(Eventually([&] {
        b.sim.AdvanceToNow();
        return RowData(a.Fetch(), 1).has_value();
    })) << "B's frame did not reach A's bus";
}

TEST(SocketcandClient, PeriodicRequestAnsweredByAUnitOnTheRemoteBus) {
    Library a;
    a.config.virtualNodes = false;
    Serve(a);
    // The control unit: a client of A that answers each request on 0x101.
    RawClient unit(a.server.Port());
    ASSERT_TRUE(unit.Connected());
    unit.Send("< open zarn0 >< rawmode >");

    Library b;
    JoinTo(b, a.server.Port());
    b.config.units = {{0x541, {}}, {0x542, {}}};
    ASSERT_EQ(b.Open(), SimStatus::Ok) << b.said.All();
    ASSERT_EQ(b.OnlineObserving({0x541}), SimStatus::Ok);
    ASSERT_EQ(b.sim.DefineRequest(0x101, 0xFE, 0xA9, 0), SimStatus::Ok);
    ASSERT_EQ(b.sim.DefineRequestData(0x101, 0xFE, 0x81, 0, 0, 0, 0x12), SimStatus::Ok);
    ASSERT_EQ(b.sim.SetPeriodicRequest(1, 1000), SimStatus::Ok);

    size_t answered = 0;
    std::optional<TraceBlock> sequence;
    ASSERT_TRUE(Eventually([&] {
        b.sim.AdvanceToNow();
        a.sim.AdvanceToNow();
        const std::string& heard = unit.Text();
        const size_t requests = test::Occurrences(heard, "< frame 101 ");
        if (requests > answered) {
            answered = requests;
            unit.Send("< send 541 5 81 03 01 00 2F >< send 542 5 81 00 00 00 FF >"
                      "< send 10A 1 00 >");
        }
        const OnlineData data = b.Fetch();
        if (data.trace && data.trace->mode == TraceMode::Buffered) {
            sequence = *data.trace;
        }
        return sequence.has_value();
    })) << b.said.All();
    EXPECT_TRUE(sequence->firstPart && sequence->lastPart);
    ASSERT_EQ(sequence->recordsRead, 3u);
    EXPECT_EQ(IdentifierOf(sequence->records[0]), 0x101u);
    EXPECT_EQ(DirectionOf(sequence->records[0]), FrameDirection::Transmitted);
    EXPECT_EQ(IdentifierOf(sequence->records[1]), 0x541u);
    EXPECT_EQ(IdentifierOf(sequence->records[2]), 0x542u);
    // The answers within the request's window (500 ms, in 100 us stamps):
    // answers of a later or an earlier request would not be.
    EXPECT_LT(TimeStampOf(sequence->records[2]) - TimeStampOf(sequence->records[0]), 5000u);
}

// The frame lines in `text` for the identifier: the time and the data of each.
std::vector<std::pair<double, std::string>> FrameLinesOf(const std::string& text,
                                                         const std::string& id) {
    std::vector<std::pair<double, std::string>> lines;
    const std::string start = "< frame " + id + " ";
    for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
        const size_t end = text.find('>', at);
        if (end == std::string::npos) {
            break;
        }
        std::istringstream words(text.substr(at + start.size(), end - at - start.size()));
        double seconds = 0;
        std::string data;
        words >> seconds >> data;
        lines.emplace_back(seconds, data);
    }
    return lines;
}

double UnixSecondsNow() {
    return static_cast<double>(SystemUnixNs()) / 1e9;
}

TEST(SocketcandClient, ToolsOnTheJoinedLibraryHearTheRemoteBusAtAnyRateOnItsClock) {
    // A, the server, has a clock an hour ahead (a Raspberry Pi without a
    // clock chip): its tools get its times.
    Library a;
    a.unixOffsetNs = 3600 * 1'000'000'000ll;
    Serve(a);
    RawClient atA(a.server.Port());
    ASSERT_TRUE(atA.Connected());
    atA.Send("< open zarn0 >< rawmode >");

    // B joined, serving what it joins to its own tools; its interface is
    // downloaded at 500 kbit/s while the remote bus runs at 250.
    Library b;
    JoinTo(b, a.server.Port());
    b.config.busBitRate = 250000;
    b.config.toolsServer = Endpoint{"127.0.0.1", 0};
    ASSERT_EQ(b.Open(), SimStatus::Ok) << b.said.All();
    ASSERT_EQ(b.OnlineObserving({0x10A, 0x200}), SimStatus::Ok);
    RawClient atB(b.server.Port());
    ASSERT_TRUE(atB.Connected());
    atB.Send("< open zarn0 >< rawmode >");

    // B's tool gets the frame A's tool got, with its data, but at B's time:
    // one clock on B's wire, for the frames it relays and its own alike, so
    // that a server's clock that is off makes no jump in B's tools' stream.
    std::vector<std::pair<double, std::string>> heardAtB;
    std::vector<std::pair<double, std::string>> heardAtA;
    ASSERT_TRUE(Eventually([&] {
        a.sim.AdvanceToNow();
        b.sim.AdvanceToNow();
        heardAtB = FrameLinesOf(atB.Text(), "10A");
        heardAtA = FrameLinesOf(atA.Text(), "10A");
        return !heardAtB.empty() &&
               std::any_of(heardAtA.begin(), heardAtA.end(),
                           [&](const auto& line) { return line.second == heardAtB[0].second; });
    })) << "B's tool: "
        << atB.Text().substr(0, 200) << "\nA's tool: " << atA.Text().substr(0, 200);
    const double now = UnixSecondsNow();
    EXPECT_NEAR(heardAtB[0].first, now, 2.0) << "B's tools get B's clock";
    EXPECT_NEAR(heardAtA[0].first, now + 3600, 2.0) << "A's tools get A's clock";

    // The interface at the wrong rate neither receives nor sends.
    const OnlineData data = b.Fetch();
    EXPECT_FALSE(data.observedKind1.has_value());
    EXPECT_FALSE(data.lastFrame.has_value());
    const uint64_t lostBefore = b.sim.GetFigures().transmitLost;
    ASSERT_EQ(b.sim.SendFrame(0, 3), SimStatus::Ok);
    EXPECT_EQ(b.sim.GetFigures().transmitLost, lostBefore + 3);
}

TEST(SocketcandClient, OpenFailsWithTheReasonAndLeavesNothingOpen) {
    Library a;
    Serve(a);
    test::LoopbackListener mute; // accepts and then says nothing at all
    uint16_t closedPort = 0;
    {
        test::LoopbackListener gone; // a port nobody listens on once it is closed
        closedPort = gone.Port();
    }
    struct Case {
        uint16_t port;
        std::string bus;
        std::string said;
    };
    const Case cases[] = {
        {closedPort, "zarn0", ": connection refused"},
        {a.server.Port(), "can9", ": '< error could not open bus >' in answer to open can9"},
        {mute.Port(), "zarn0", ": no greeting from the server"},
    };
    for (const Case& c : cases) {
        Library b;
        JoinTo(b, c.port, c.bus);
        EXPECT_EQ(b.Open(), SimStatus::ResourceFailure) << c.said;
        const std::string where = "socketcand 127.0.0.1:" + std::to_string(c.port);
        EXPECT_TRUE(b.said.Has(where + c.said)) << b.said.All();
        EXPECT_EQ(b.sim.Close(), SimStatus::NotOpened);
    }
}

TEST(SocketcandClient, AServerThatGoesAwayIsJoinedAgain) {
    Library a;
    Serve(a);
    const uint16_t port = a.server.Port();
    Library b;
    JoinTo(b, port);
    ASSERT_EQ(b.Open(), SimStatus::Ok);
    ASSERT_EQ(b.OnlineObserving({0x10A}), SimStatus::Ok);
    ASSERT_TRUE(Eventually([&] {
        a.sim.AdvanceToNow();
        return RowData(b.Fetch(), 0).has_value();
    }));

    // A closes: B says so, goes on, and fetches bring nothing from the bus.
    ASSERT_EQ(a.sim.GoOffline(0), SimStatus::Ok);
    ASSERT_EQ(a.sim.Close(), SimStatus::Ok);
    ASSERT_TRUE(Eventually([&] { return b.said.Has("connection lost"); })) << b.said.All();
    b.Fetch();
    ASSERT_EQ(b.sim.SendFrame(0, 2), SimStatus::Ok); // cannot reach the server
    EXPECT_FALSE(RowData(b.Fetch(), 0).has_value());

    // A again on the same port: B is back and says how long it was away.
    Serve(a, port);
    ASSERT_TRUE(Eventually([&] {
        a.sim.AdvanceToNow();
        return RowData(b.Fetch(), 0).has_value();
    })) << b.said.All();
    EXPECT_TRUE(b.said.Has("back after ")) << b.said.All();
    EXPECT_TRUE(b.said.Has("2 of the library's frames could not be sent")) << b.said.All();
}

// The client alone over loopback, run by a link's runner: what it hands
// over, what it says.
struct ClientOnly {
    explicit ClientOnly(socketcand::SocketcandClient::Target target, net::Resolver resolve = {})
        : kind(SteadyNs, std::move(target), std::move(resolve)),
          client(
              SteadyNs, [this](const std::string& s) { said.Add(s); }, kind) {
        exchange.SetAccepting(true);
    }
    ~ClientOnly() { client.Stop(); }
    // Whether a frame with this first data byte has come.
    bool Received(uint8_t data) {
        std::vector<LinkFrame> frames;
        exchange.TakeReceived(frames);
        for (const LinkFrame& frame : frames) {
            seen.push_back(frame.frame.data[0]);
        }
        return std::find(seen.begin(), seen.end(), data) != seen.end();
    }
    test::SaidLines said;
    LinkExchange exchange;
    socketcand::SocketcandClient kind;
    LinkRunner client;
    std::vector<uint8_t> seen;
};

TEST(SocketcandClient, AHostNameIsLookedUpAgainWhileTheLinkIsDown) {
    // The server's name points at 127.0.0.1, then, once it went away, it
    // comes back at 127.0.0.2 (a Raspberry Pi given another address).
    // A look-up runs on a thread of its own that may outlive the test: what
    // the resolver reads is shared with it.
    const auto moved = std::make_shared<std::atomic<bool>>(false);
    const auto resolve = [moved](const std::string& host, uint32_t& ipv4) {
        if (host != "pi.local") {
            return false;
        }
        inet_pton(AF_INET, *moved ? "127.0.0.2" : "127.0.0.1", &ipv4);
        return true;
    };
    auto before = std::make_unique<test::ScriptedServer>([](test::ScriptedConnection& c, int) {
        if (c.Handshake()) {
            c.Send("< frame 10A 1.0 01 >");
        }
    });
    const uint16_t port = before->Port();
    ClientOnly joined({"pi.local", port, "can0"}, resolve);
    ASSERT_TRUE(joined.client.Start(joined.exchange)) << joined.said.All();
    ASSERT_TRUE(Eventually([&] { return joined.Received(0x01); }));
    before.reset(); // gone from 127.0.0.1
    *moved = true;
    test::ScriptedServer after(
        [](test::ScriptedConnection& c, int) {
            if (c.Handshake()) {
                c.Send("< frame 10A 2.0 02 >");
                c.Await("never", 1);
            }
        },
        "127.0.0.2", port);
    EXPECT_TRUE(Eventually([&] { return joined.Received(0x02); }, 800)) << joined.said.All();
    EXPECT_TRUE(joined.said.Has("back after")) << joined.said.All();
}

TEST(SocketcandClient, FramesDroppedAsTheServerDoesNotReadAreCountedApartAndSaid) {
    // A server that stops reading but keeps sending: its link never falls
    // silent, so no echo probe finds it out; the library's frames pile up.
    std::atomic<bool> stop{false};
    test::ScriptedServer deaf(
        [&](test::ScriptedConnection& c, int) {
            if (!c.Handshake()) {
                return;
            }
            while (!stop) {
                c.Send("< frame 10A 1.0 01 >");
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        },
        "127.0.0.1", 0, 4096);
    ClientOnly joined({"127.0.0.1", deaf.Port(), "can0"});
    ASSERT_TRUE(joined.client.Start(joined.exchange)) << joined.said.All();
    CanFrame frame;
    frame.id = 0x123;
    frame.length = 8;
    bool said = false;
    for (int round = 0; round < 2000 && !said; ++round) {
        for (int i = 0; i < 500; ++i) {
            joined.exchange.Send(frame);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        said = joined.said.Has("the server does not read (4096 commands waiting); the "
                               "library's frames are dropped");
    }
    ASSERT_TRUE(said) << joined.said.All();
    stop = true;
    joined.client.Stop();
    EXPECT_TRUE(joined.said.Has(" of the library's frames dropped as the server did not read"))
        << joined.said.All();
    EXPECT_FALSE(joined.said.Has("connection lost")) << joined.said.All();
}

} // namespace
} // namespace zarnsim
