// What every real bus reached over a link shares, on a trivial kind whose
// link is two vectors: the periodic request keeps its period on the
// library's clock whatever the kind's stamps do, and going offline says
// what was cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "simulator/bus/LinkedBus.h"

namespace zarnsim {
namespace {

constexpr uint64_t kMs = 1'000'000;

// A link that takes every frame, and whose own frames' stamps run ahead of
// the clock by `aheadNs` (as a joined bus's did after a TCP stall).
class TrivialBus : public LinkedBus {
  public:
    TrivialBus(const SimConfig& config, uint64_t aheadNs) : LinkedBus(config), m_aheadNs(aheadNs) {}
    void Close() override { CloseBus(); }

    std::vector<CanFrame> forwarded;
    std::vector<TimedFrame> received; // handed over at the next AdvanceTo

  private:
    bool Forward(const CanFrame& frame) override {
        forwarded.push_back(frame);
        return true;
    }
    void TakeFromLink(std::vector<TimedFrame>& into) override {
        into.swap(received);
        received.clear();
    }
    uint64_t StampOwn(uint64_t nowNs) override { return nowNs + m_aheadNs; }
    void LinkOnline(bool, bool) override {}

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
        TrivialBus bus(config, aheadNs);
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
        EXPECT_EQ(bus.forwarded.size(), 100u) << "stamps ahead by " << aheadNs / kMs << " ms";
        bus.Close();
    }
}

TEST(LinkedBus, ARequestCycleUnderWayAtGoOfflineIsReportedCut) {
    SimConfig config; // one unit, answering on 541
    config.units = {{0x541, {}}};
    TrivialBus bus(config, 0);
    Sequences sink;
    ASSERT_TRUE(bus.Open(sink));
    bus.GoOnline(1000 * kMs, OnlineRate{500000, true});
    const RequestDefinition request = DemoRequest();
    bus.SwitchPeriodicRequest(&request, 2000 * kMs, 1000 * kMs);
    bus.AdvanceTo(1000 * kMs);
    TimedFrame answer;
    answer.frame.id = 0x541;
    answer.endNs = 1002 * kMs;
    bus.received.push_back(answer);
    bus.AdvanceTo(1003 * kMs);
    // Its window is still open: more answers could come.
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

} // namespace
} // namespace zarnsim
