#include "simulator/simulated/BusModel.h"

#include <gtest/gtest.h>

#include <vector>

#include "simulator/bus/BitTiming.h"
#include "simulator/simulated/FrameBits.h"
#include "simulator/simulated/VirtualNodes.h"
#include "zarnapi/BitTimingWord.h"

namespace zarnsim {
namespace {

// Always has a frame ready from readyNs on: more than any bus can carry.
class FloodSource : public FrameSource {
  public:
    FloodSource(uint32_t id, IdentifierFormat format, uint8_t length, uint64_t readyNs = 0)
        : m_readyNs(readyNs) {
        m_frame.id = id;
        m_frame.format = format;
        m_frame.length = length;
    }
    uint64_t NextReadyNs() const override { return m_readyNs; }
    const BusFrame& NextFrame() const override { return m_frame; }
    void FrameSent(uint64_t /*endNs*/) override {}

  private:
    uint64_t m_readyNs;
    BusFrame m_frame;
};

class RecordingSink : public FrameSink {
  public:
    void FrameOnBus(const TimedFrame& frame) override { frames.push_back(frame); }
    std::vector<TimedFrame> frames;
};

// A sink with something to do at holdNs before the bus goes on.
class HoldingSink : public RecordingSink {
  public:
    uint64_t HoldAtNs() const override { return holdNs; }
    uint64_t holdNs = kNeverNs;
};

TEST(BusModel, NoFrameStartsAtOrAfterTheSinksHold) {
    const struct {
        uint64_t holdNs;
        size_t frames; // 135 us each from 0: starts at 0, 135, 270, 405 ... us
    } cases[] = {{300'000, 3}, {270'000, 2}, {0, 0}, {kNeverNs, 7}};
    for (const auto& c : cases) {
        BusModel bus(1000); // 1 Mbit/s
        FloodSource flood(0x123, IdentifierFormat::Standard, 8);
        bus.AddSource(&flood);
        bus.Reset(0);
        HoldingSink sink;
        sink.holdNs = c.holdNs;
        bus.AdvanceTo(1'000'000, sink);
        EXPECT_EQ(sink.frames.size(), c.frames) << c.holdNs;
        // Once the sink let go, the bus goes on where it stood.
        sink.holdNs = kNeverNs;
        bus.AdvanceTo(1'000'000, sink);
        ASSERT_EQ(sink.frames.size(), 7u) << c.holdNs;
        EXPECT_EQ(sink.frames.back().endNs, 945'000u);
    }
}

struct RateCase {
    uint32_t bitTimingWord;
    double rate;
};

static const RateCase kRates[] = {
    {0x49C3, 125000.0},
    {0x1440, 1000000.0},
};

TEST(BusModel, FullBusCarriesOneFrameEveryFrameLength) {
    for (const RateCase& rate : kRates) {
        ASSERT_DOUBLE_EQ(RateFromBitTimingWord(rate.bitTimingWord), rate.rate);
        const uint64_t bitNs = BitTimeNs(rate.rate);
        BusModel bus(bitNs);
        FloodSource flood(0x123, IdentifierFormat::Standard, 8);
        bus.AddSource(&flood);
        RecordingSink sink;
        bus.Reset(0);
        const uint64_t secondNs = 1'000'000'000;
        bus.AdvanceTo(secondNs, sink);

        const uint64_t frameNs = bitNs * FrameBitCount(IdentifierFormat::Standard, 8);
        ASSERT_EQ(sink.frames.size(), secondNs / frameNs) << rate.rate;
        for (size_t i = 0; i < sink.frames.size(); ++i) {
            ASSERT_EQ(sink.frames[i].endNs, (i + 1) * frameNs) << "frame " << i;
        }
        // Load: the bus is busy all the time up to the last frame's end.
        EXPECT_EQ(bus.BusyNs(), sink.frames.size() * frameNs);
        EXPECT_GT(bus.BusyNs(), secondNs - frameNs);
    }
}

TEST(BusModel, PeriodicNodeLoadsTheBusByFrameLengthOverPeriod) {
    // 0x10A: 8 bytes every 10 ms. At 125 kbit/s: 135 bits * 8 us = 1.08 ms per
    // 10 ms, 10.8 %; at 1 Mbit/s 1.35 %.
    for (const RateCase& rate : kRates) {
        const uint64_t bitNs = BitTimeNs(rate.rate);
        BusModel bus(bitNs);
        PeriodicNode node(kVirtualMessages[0], 1);
        node.Start(0);
        bus.AddSource(&node);
        RecordingSink sink;
        bus.Reset(0);
        bus.AdvanceTo(2'000'000'000, sink);
        // 200 cycles in 2 s; the last may still be waiting, by the node's phase.
        ASSERT_GE(sink.frames.size(), 199u);
        ASSERT_LE(sink.frames.size(), 200u);
        for (size_t i = 1; i < sink.frames.size(); ++i) {
            ASSERT_EQ(sink.frames[i].endNs - sink.frames[i - 1].endNs, 10'000'000u);
        }
        const double load = static_cast<double>(bus.BusyNs()) / 2e9;
        const double frameNs = 135.0 * static_cast<double>(bitNs);
        EXPECT_EQ(bus.BusyNs(), sink.frames.size() * 135u * bitNs);
        EXPECT_NEAR(load, frameNs / 10e6, frameNs / 2e9) << rate.rate;
    }
}

TEST(BusModel, LowerIdentifierWinsAndTheOthersWait) {
    // Three floods ready at once at 125 kbit/s: only the lowest identifier
    // ever gets the bus; when it stops, the next lowest goes.
    BusModel bus(8000);
    FloodSource high(0x300, IdentifierFormat::Standard, 8);
    FloodSource low(0x10A, IdentifierFormat::Standard, 8);
    FloodSource mid(0x200, IdentifierFormat::Standard, 8);
    bus.AddSource(&high);
    bus.AddSource(&low);
    bus.AddSource(&mid);
    RecordingSink sink;
    bus.Reset(0);
    bus.AdvanceTo(100'000'000, sink);
    ASSERT_FALSE(sink.frames.empty());
    for (const TimedFrame& frame : sink.frames) {
        ASSERT_EQ(frame.frame.id, 0x10Au);
    }
    bus.RemoveSource(&low);
    sink.frames.clear();
    bus.AdvanceTo(200'000'000, sink);
    ASSERT_FALSE(sink.frames.empty());
    EXPECT_EQ(sink.frames.front().frame.id, 0x200u);
}

struct ArbitrationCase {
    BusFrame first;  // wins
    BusFrame second; // waits
};

TEST(BusModel, ArbitrationOrderFollowsTheBitsOnTheWire) {
    const auto frame = [](uint32_t id, IdentifierFormat format) {
        BusFrame f;
        f.id = id;
        f.format = format;
        return f;
    };
    const ArbitrationCase cases[] = {
        {frame(0x100, IdentifierFormat::Standard), frame(0x101, IdentifierFormat::Standard)},
        // Same top eleven bits: the standard frame's dominant IDE wins.
        {frame(0x10A, IdentifierFormat::Standard), frame(0x10Au << 18, IdentifierFormat::Extended)},
        // Top eleven bits 0x33C: below the standard 0x400, above 0x200.
        {frame(0x0CF00400, IdentifierFormat::Extended), frame(0x400, IdentifierFormat::Standard)},
        {frame(0x200, IdentifierFormat::Standard), frame(0x0CF00400, IdentifierFormat::Extended)},
        {frame(0x18FEF100, IdentifierFormat::Extended),
         frame(0x18FEF101, IdentifierFormat::Extended)},
    };
    for (const ArbitrationCase& c : cases) {
        // Offer both at the same moment, the later winner registered first.
        BusModel bus(1000);
        FloodSource second(c.second.id, c.second.format, 0);
        FloodSource first(c.first.id, c.first.format, 0);
        bus.AddSource(&second);
        bus.AddSource(&first);
        RecordingSink sink;
        bus.Reset(0);
        bus.AdvanceTo(200'000, sink);
        ASSERT_FALSE(sink.frames.empty());
        EXPECT_EQ(sink.frames[0].frame.id, c.first.id) << std::hex << c.first.id;
    }
}

TEST(BusModel, AFrameStillOnTheWireGoesOutAtALaterCall) {
    BusModel bus(1000);
    FloodSource flood(0x123, IdentifierFormat::Standard, 8, 0);
    bus.AddSource(&flood);
    RecordingSink sink;
    bus.Reset(0);
    bus.AdvanceTo(134'999, sink);
    EXPECT_TRUE(sink.frames.empty());
    bus.AdvanceTo(135'000, sink);
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.frames[0].endNs, 135'000u);
}

TEST(BusModel, OverloadedPeriodicNodesSkipMissedCycles) {
    // 10 kbit/s: every frame of 0x10A takes 13.5 ms, longer than its 10 ms
    // period; the node sends back to back and counts the cycles it skipped.
    BusModel bus(100'000);
    PeriodicNode node(kVirtualMessages[0], 1);
    node.Start(0);
    bus.AddSource(&node);
    RecordingSink sink;
    bus.Reset(0);
    bus.AdvanceTo(1'000'000'000, sink);
    ASSERT_FALSE(sink.frames.empty());
    for (size_t i = 1; i < sink.frames.size(); ++i) {
        ASSERT_EQ(sink.frames[i].endNs - sink.frames[i - 1].endNs, 13'500'000u);
    }
    EXPECT_EQ(sink.frames.size(), 1 + (1'000'000'000u - sink.frames[0].endNs) / 13'500'000u);
    EXPECT_GT(node.SkippedCycles(), 0u);
    EXPECT_EQ(node.Cycle(), sink.frames.size() + node.SkippedCycles());
}

} // namespace
} // namespace zarnsim
