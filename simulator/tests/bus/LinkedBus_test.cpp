// What every real bus reached over a link shares, on a trivial kind: a
// session that is up at once and writes each frame of the library's as its
// identifier and a newline, over a stand-in transport. The periodic request
// keeps its period on the library's clock whatever the kind's stamps do, and
// going offline says what was cut; the channel closes after the frames
// handed over before it, however the link's thread is held up.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "simulator/bus/LinkedBus.h"
#include "simulator/tests/support/RealTime.h"
#include "simulator/tests/support/StandInTransport.h"
#include "simulator/tests/support/TextCount.h"

namespace zarnsim {
namespace {

using test::Eventually;

constexpr uint64_t kMs = 1'000'000;

// Up at once; "123\n" for each frame of the library's; reads nothing.
class TrivialSession : public LinkSession {
  public:
    void Received(std::string_view, uint64_t) override {}
    void Tick(uint64_t) override {}
    uint64_t NextCheckNs() const override { return ~0ull; }
    bool NextWrite(std::string& out, uint64_t) override {
        if (m_writes.empty()) {
            return false;
        }
        out = m_writes.front();
        m_writes.pop_front();
        return true;
    }
    bool Up() const override { return true; }
    bool Failed() const override { return false; }
    const std::string& FailReason() const override { return m_reason; }
    void Send(const CanFrame& frame) override {
        char line[16];
        std::snprintf(line, sizeof line, "%X\n", static_cast<unsigned>(frame.id));
        m_writes.push_back(line);
    }
    void TakeFrames(std::vector<LinkFrame>& into) override { into.clear(); }
    void TakeSaid(std::vector<std::string>& into) override { into.clear(); }
    void End(uint64_t) override {}

  protected:
    void Write(std::string line) { m_writes.push_back(std::move(line)); }

  private:
    std::deque<std::string> m_writes;
    std::string m_reason;
};

// Where the test holds the link's thread: it waits at the gate until opened.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;

    void Pass() {
        std::unique_lock<std::mutex> hold(lock);
        entered = true;
        changed.notify_all();
        changed.wait(hold, [this] { return open; });
    }
    bool WaitEntered() {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, std::chrono::seconds(5), [this] { return entered; });
    }
    void Open() {
        std::lock_guard<std::mutex> hold(lock);
        open = true;
        changed.notify_all();
    }
};

// The trivial session that also writes each channel change ("open\n",
// "closed\n"), and whose first frame holds the link's thread at the gate.
class GatedSession : public TrivialSession {
  public:
    explicit GatedSession(std::shared_ptr<Gate> gate) : m_gate(std::move(gate)) {}
    void Send(const CanFrame& frame) override {
        if (m_first) {
            m_first = false;
            m_gate->Pass();
        }
        TrivialSession::Send(frame);
    }
    void FollowChannel(LinkChannel wanted, uint64_t) override {
        Write(wanted == LinkChannel::Open ? "open\n" : "closed\n");
    }

  private:
    std::shared_ptr<Gate> m_gate;
    bool m_first = true;
};

using SessionMaker = std::function<std::unique_ptr<LinkSession>()>;

class TrivialKind : public LinkKind {
  public:
    TrivialKind(std::shared_ptr<test::FarEnd> peer, SessionMaker makeSession)
        : m_peer(std::move(peer)), m_makeSession(std::move(makeSession)) {}
    std::string Name() const override { return "trivial"; }
    std::string LossText(const std::string& reason) const override { return reason; }
    std::string DownText() const override { return "down"; }
    std::unique_ptr<net::LinkTransport> MakeTransport() override { return m_peer->Maker()(); }
    std::unique_ptr<LinkSession> NewSession(uint64_t, uint64_t, uint32_t) override {
        return m_makeSession ? m_makeSession() : std::make_unique<TrivialSession>();
    }
    std::string SummaryPart() const override { return ""; }

  private:
    std::shared_ptr<test::FarEnd> m_peer;
    SessionMaker m_makeSession;
};

// The trivial kind whose own frames' stamps run ahead of the clock by
// `aheadNs` (as a joined bus's did after a TCP stall).
class TrivialBus : public LinkedBus {
  public:
    TrivialBus(const SimConfig& config, std::shared_ptr<test::FarEnd> peer, uint64_t aheadNs,
               SessionMaker makeSession = {})
        : LinkedBus(config, BusServices{test::SteadyNs, {}, {}, {}},
                    std::make_unique<TrivialKind>(std::move(peer), std::move(makeSession))),
          m_aheadNs(aheadNs) {}

  private:
    uint64_t Stamp(const LinkFrame& frame) override { return frame.receivedNs; }
    uint64_t StampOwn(uint64_t nowNs) override { return nowNs + m_aheadNs; }

    uint64_t m_aheadNs;
};

struct Sequences : BusSink {
    std::vector<std::vector<TimedFrame>> done;
    void FrameCarried(const TimedFrame&) override {}
    void SequenceDone(const std::vector<TimedFrame>& frames) override { done.push_back(frames); }
};

RequestDefinition DemoRequest() {
    RequestDefinition request;
    request.requestId = 0x101;
    request.target = 0xFE;
    request.responseService = 0xA9;
    request.service = 0x81;
    request.data = {0, 0, 0, 0x12};
    return request;
}

TEST(LinkedBus, ThePeriodicRequestKeepsItsPeriodOnTheLibrarysClockWhateverTheStamps) {
    for (const uint64_t aheadNs : {uint64_t{0}, 1000 * kMs}) {
        SimConfig config;
        auto peer = std::make_shared<test::FarEnd>();
        TrivialBus bus(config, peer, aheadNs);
        Sequences sink;
        ASSERT_TRUE(bus.Open(sink));
        bus.GoOnline(1000 * kMs, OnlineRate{500000, true});
        const RequestDefinition request = DemoRequest();
        bus.SwitchPeriodicRequest(&request, 100 * kMs, 1000 * kMs);
        // The bus's thread wakes at each next event, a little late.
        for (uint64_t nowNs = 1000 * kMs; nowNs < 11'000 * kMs;) {
            bus.AdvanceTo(nowNs);
            nowNs = std::max(bus.NextSendNs(), nowNs) + kMs / 2;
        }
        EXPECT_TRUE(Eventually([&] { return test::Occurrences(peer->Written(), "101\n") == 100; }))
            << "stamps ahead by " << aheadNs / kMs
            << " ms: " << test::Occurrences(peer->Written(), "101\n");
        bus.Close();
    }
}

TEST(LinkedBus, ARequestCycleUnderWayAtGoOfflineIsReportedCut) {
    SimConfig config; // one unit, answering on 541
    config.units = {{0x541, {}}};
    TrivialBus bus(config, std::make_shared<test::FarEnd>(), 0);
    Sequences sink;
    ASSERT_TRUE(bus.Open(sink));
    bus.GoOnline(1000 * kMs, OnlineRate{500000, true});
    const RequestDefinition request = DemoRequest();
    bus.SwitchPeriodicRequest(&request, 2000 * kMs, 1000 * kMs);
    bus.AdvanceTo(1000 * kMs);
    bus.AdvanceTo(1003 * kMs);
    // Its window is still open: answers could come.
    const OfflineEdge edge = bus.GoOffline(1004 * kMs);
    EXPECT_TRUE(edge.cycleCut);
    EXPECT_EQ(edge.ownFramesNotSent, 0u) << "the link carries what it was handed";
    EXPECT_EQ(bus.Figures().cyclesCut, 1u);
    EXPECT_TRUE(sink.done.empty());
    // Online again, a cycle whose window closed is no cut.
    bus.GoOnline(5000 * kMs, OnlineRate{500000, true});
    bus.AdvanceTo(5000 * kMs);
    bus.AdvanceTo(6100 * kMs);
    ASSERT_EQ(sink.done.size(), 1u);
    EXPECT_FALSE(bus.GoOffline(6200 * kMs).cycleCut);
    bus.Close();
}

TEST(LinkedBus, FramesHandedOverBeforeGoOfflineGoOutBeforeTheChannelCloses) {
    // The link's thread is held inside the first frame while the bus hands
    // over two more and goes offline: the channel closes after all three.
    SimConfig config;
    auto peer = std::make_shared<test::FarEnd>();
    auto gate = std::make_shared<Gate>();
    TrivialBus bus(config, peer, 0, [gate] { return std::make_unique<GatedSession>(gate); });
    Sequences sink;
    ASSERT_TRUE(bus.Open(sink));
    bus.GoOnline(1000 * kMs, OnlineRate{500000, true});
    BusFrame frame;
    for (const uint32_t id : {0x201u, 0x202u, 0x203u}) {
        frame.id = id;
        ASSERT_TRUE(bus.SendOwn(frame, 1000 * kMs));
        if (id == 0x201u) {
            ASSERT_TRUE(gate->WaitEntered());
        }
    }
    const OfflineEdge edge = bus.GoOffline(1001 * kMs);
    gate->Open();
    EXPECT_TRUE(Eventually([&] { return peer->Written() == "open\n201\n202\n203\nclosed\n"; }))
        << peer->Written();
    EXPECT_EQ(edge.ownFramesNotSent, 0u);
    bus.Close();
}

} // namespace
} // namespace zarnsim
