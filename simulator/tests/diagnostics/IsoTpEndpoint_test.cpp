// The ISO-TP endpoint: messages segmented and reassembled between two
// endpoints on a stand-in wire, flow control both ways with block sizes and
// separation times, WAIT, overflow, the timeouts, the sequence number's wrap
// and padding.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "simulator/diagnostics/IsoTpEndpoint.h"
#include "simulator/tests/support/DiagnosticBytes.h"

namespace zarnsim::diag {
namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kFrameNs = 250'000; // each frame's time on the stand-in wire
constexpr uint64_t kStartNs = 1'000 * kMs;

IsoTpSettings UnitSide(std::optional<uint8_t> padding = 0xCC) {
    IsoTpSettings settings;
    settings.receiveId = 0x7E0;
    settings.sendId = 0x7E8;
    settings.padding = padding;
    return settings;
}

IsoTpSettings TesterSide(uint8_t blockSize, uint8_t stMinMs,
                         std::optional<uint8_t> padding = 0xCC) {
    IsoTpSettings settings;
    settings.receiveId = 0x7E8;
    settings.sendId = 0x7E0;
    settings.blockSize = blockSize;
    settings.stMinMs = stMinMs;
    settings.padding = padding;
    return settings;
}

std::vector<uint8_t> Message(size_t size) {
    std::vector<uint8_t> message(size);
    for (size_t i = 0; i < size; ++i) {
        message[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    return message;
}

struct WireFrame {
    CanFrame frame;
    uint64_t startNs;
    uint64_t endNs;
};

// Two endpoints on one wire: the frame ready first goes, takes kFrameNs, and
// reaches the other endpoint as it ends.
struct Wire {
    Wire(IsoTpEndpoint& first, IsoTpEndpoint& second) : a(first), b(second) {}
    IsoTpEndpoint& a;
    IsoTpEndpoint& b;
    uint64_t freeNs = kStartNs;
    std::vector<WireFrame> frames;
    std::optional<std::vector<uint8_t>> receivedByA;
    std::optional<std::vector<uint8_t>> receivedByB;

    // Runs until neither has a frame to send.
    void Run() {
        for (;;) {
            const uint64_t readyA = a.NextReadyNs();
            const uint64_t readyB = b.NextReadyNs();
            if (readyA == kNoTimeNs && readyB == kNoTimeNs) {
                return;
            }
            IsoTpEndpoint& sender = readyA <= readyB ? a : b;
            IsoTpEndpoint& receiver = readyA <= readyB ? b : a;
            const CanFrame frame = sender.NextFrame();
            const uint64_t startNs = std::max(freeNs, std::min(readyA, readyB));
            const uint64_t endNs = startNs + kFrameNs;
            freeNs = endNs;
            frames.push_back({frame, startNs, endNs});
            sender.FrameSent(endNs);
            std::optional<std::vector<uint8_t>> message = receiver.FrameReceived(frame, endNs);
            if (message) {
                (&receiver == &a ? receivedByA : receivedByB) = std::move(message);
            }
        }
    }

    std::vector<WireFrame> From(uint32_t id) const { return FramesOn(frames, id); }
};

size_t ConsecutiveFrames(size_t size) {
    return size <= 7 ? 0 : (size - 6 + 6) / 7; // ceil((size - 6) / 7)
}

TEST(IsoTpEndpoint, MessagesGoWholeBothWaysUnderEachFlowControl) {
    const size_t sizes[] = {1, 7, 8, 13, 14, 20, 111, 4095};
    const struct {
        uint8_t blockSize;
        uint8_t stMinMs;
    } flows[] = {{0, 0}, {1, 0}, {8, 0}, {0, 2}, {3, 1}};
    for (const std::optional<uint8_t> padding :
         {std::optional<uint8_t>(0xCC), std::optional<uint8_t>()}) {
        for (const auto& flow : flows) {
            for (size_t size : sizes) {
                // The unit answers the tester, then the tester asks the unit
                // with the same flow control on the unit's side.
                for (bool unitSends : {true, false}) {
                    IsoTpSettings unitSettings = UnitSide(padding);
                    if (!unitSends) {
                        unitSettings.blockSize = flow.blockSize;
                        unitSettings.stMinMs = flow.stMinMs;
                    }
                    IsoTpEndpoint unit(unitSettings);
                    IsoTpEndpoint tester(unitSends
                                             ? TesterSide(flow.blockSize, flow.stMinMs, padding)
                                             : TesterSide(0, 0, padding));
                    Wire wire(unit, tester);
                    (unitSends ? unit : tester).Send(Message(size), kStartNs);
                    wire.Run();
                    const std::string what = "size " + std::to_string(size) + " bs " +
                                             std::to_string(flow.blockSize) + " st " +
                                             std::to_string(flow.stMinMs) +
                                             (unitSends ? " unit sends" : " tester sends") +
                                             (padding ? " padded" : " unpadded");
                    const std::optional<std::vector<uint8_t>>& got =
                        unitSends ? wire.receivedByB : wire.receivedByA;
                    ASSERT_TRUE(got) << what;
                    EXPECT_EQ(*got, Message(size)) << what;
                    const uint32_t senderId = unitSends ? 0x7E8 : 0x7E0;
                    const std::vector<WireFrame> sent = wire.From(senderId);
                    const size_t consecutive = ConsecutiveFrames(size);
                    ASSERT_EQ(sent.size(), 1 + consecutive) << what;
                    const size_t blocks =
                        consecutive == 0
                            ? 0
                            : (flow.blockSize == 0
                                   ? 1
                                   : (consecutive + flow.blockSize - 1) / flow.blockSize);
                    EXPECT_EQ(wire.From(unitSends ? 0x7E0 : 0x7E8).size(), blocks) << what;
                    // Every consecutive frame keeps the separation from the one before.
                    for (size_t i = 2; i < sent.size(); ++i) {
                        EXPECT_GE(sent[i].startNs - sent[i - 1].endNs, flow.stMinMs * kMs)
                            << what << " frame " << i;
                    }
                    for (const WireFrame& f : wire.frames) {
                        if (padding) {
                            EXPECT_EQ(f.frame.length, 8) << what;
                        }
                    }
                }
            }
        }
    }
}

TEST(IsoTpEndpoint, WritesTheExactFramesOfAVinAnswer) {
    const std::vector<uint8_t> answer =
        Bytes("62 F1 90 5A 41 52 4E 41 50 49 30 53 49 4D 30 30 30 30 30 31");
    const struct {
        std::optional<uint8_t> padding;
        const char* frames[4];
    } cases[] = {
        {0xCC,
         {"10 14 62 F1 90 5A 41 52", "30 00 00 CC CC CC CC CC", "21 4E 41 50 49 30 53 49",
          "22 4D 30 30 30 30 30 31"}},
        {std::nullopt,
         {"10 14 62 F1 90 5A 41 52", "30 00 00", "21 4E 41 50 49 30 53 49",
          "22 4D 30 30 30 30 30 31"}},
    };
    for (const auto& c : cases) {
        IsoTpEndpoint unit(UnitSide(c.padding));
        IsoTpEndpoint tester(TesterSide(0, 0, c.padding));
        Wire wire(unit, tester);
        unit.Send(answer, kStartNs);
        wire.Run();
        ASSERT_EQ(wire.frames.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(FrameText(wire.frames[i].frame), c.frames[i]) << i;
        }
    }
    // A short last frame without padding.
    IsoTpEndpoint unit(UnitSide(std::nullopt));
    IsoTpEndpoint tester(TesterSide(0, 0));
    Wire wire(unit, tester);
    unit.Send(Bytes("01 02 03 04 05 06 07 08 09"), kStartNs);
    wire.Run();
    ASSERT_EQ(wire.frames.size(), 3u);
    EXPECT_EQ(FrameText(wire.frames[2].frame), "21 07 08 09");
}

TEST(IsoTpEndpoint, SequenceNumberWrapsPastFifteen) {
    IsoTpEndpoint unit(UnitSide());
    IsoTpEndpoint tester(TesterSide(0, 0));
    Wire wire(unit, tester);
    unit.Send(Message(6 + 7 * 20), kStartNs);
    wire.Run();
    const std::vector<WireFrame> sent = wire.From(0x7E8);
    ASSERT_EQ(sent.size(), 21u);
    for (size_t i = 1; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].frame.data[0], 0x20 | (i & 0x0F)) << i; // 21 .. 2F 20 21 ..
    }
    ASSERT_TRUE(wire.receivedByB);
    EXPECT_EQ(*wire.receivedByB, Message(6 + 7 * 20));
}

// The unit sends a 40-byte message (a first frame and 5 consecutive ones);
// the tester's flow control comes by hand.
struct ManualSend {
    IsoTpEndpoint unit{UnitSide()};
    uint64_t nowNs = kStartNs;

    ManualSend() {
        unit.Send(Message(40), nowNs);
        SendFrame(); // the first frame
    }
    // The unit's next frame goes out as soon as it is ready; returns its start.
    uint64_t SendFrame() {
        const uint64_t startNs = std::max(nowNs, unit.NextReadyNs());
        nowNs = startNs + kFrameNs;
        unit.FrameSent(nowNs);
        return startNs;
    }
    void Flow(const char* data, uint64_t afterNs = kFrameNs) {
        nowNs += afterNs;
        unit.FrameReceived(DataFrame(0x7E0, data), nowNs);
    }
};

TEST(IsoTpEndpoint, HonoursTheTestersSeparationTimeFromTheEndOfEachFrame) {
    const struct {
        const char* flow;
        uint64_t gapNs;
    } cases[] = {
        {"30 00 00", 0},         {"30 00 0A", 10 * kMs}, {"30 00 7F", 127 * kMs},
        {"30 00 F1", 100'000},   {"30 00 F9", 900'000},  {"30 00 80", 127 * kMs},
        {"30 00 FA", 127 * kMs},
    };
    for (const auto& c : cases) {
        ManualSend send;
        send.Flow(c.flow);
        EXPECT_EQ(send.unit.NextReadyNs(), send.nowNs) << c.flow; // the first at once
        send.SendFrame();
        const uint64_t previousEnd = send.nowNs;
        EXPECT_EQ(send.unit.NextReadyNs(), previousEnd + c.gapNs) << c.flow;
        EXPECT_EQ(send.SendFrame(), previousEnd + c.gapNs) << c.flow;
    }
}

TEST(IsoTpEndpoint, WaitsForFlowControlAfterEachBlock) {
    ManualSend send;
    send.Flow("30 02 05");
    send.SendFrame();
    const uint64_t firstEnd = send.nowNs;
    EXPECT_EQ(send.SendFrame(), firstEnd + 5 * kMs);
    // Two frames sent: the block is over.
    EXPECT_EQ(send.unit.NextReadyNs(), kNoTimeNs);
    EXPECT_EQ(send.unit.NextTimeoutNs(), send.nowNs + IsoTpEndpoint::kTimeoutNs);
    const uint64_t blockEnd = send.nowNs;
    // A flow control at once: the separation still counts from the block's last frame.
    send.Flow("30 02 05", 0);
    EXPECT_EQ(send.unit.NextReadyNs(), blockEnd + 5 * kMs);
    send.SendFrame();
    send.SendFrame();
    EXPECT_EQ(send.unit.NextReadyNs(), kNoTimeNs);
    send.Flow("30 00 00", 20 * kMs);
    send.SendFrame(); // the fifth and last consecutive frame (6 + 5 * 7 >= 40)
    EXPECT_FALSE(send.unit.Sending());
}

TEST(IsoTpEndpoint, TakesTenWaitsInARowAndAbortsAtTheEleventh) {
    for (int waits : {10, 11}) {
        ManualSend send;
        for (int i = 0; i < waits; ++i) {
            send.Flow("31 00 00", 900 * kMs); // each WAIT restarts the timeout
        }
        send.Flow("30 00 00");
        const bool aborted = waits > 10;
        EXPECT_EQ(send.unit.Sending(), !aborted) << waits;
        EXPECT_EQ(send.unit.Counts().waitLimitAborts, aborted ? 1u : 0u) << waits;
        EXPECT_EQ(send.unit.Counts().flowControlTimeouts, 0u);
        if (!aborted) {
            EXPECT_EQ(send.unit.NextReadyNs(), send.nowNs);
        }
    }
}

TEST(IsoTpEndpoint, OverflowEndsTheSend) {
    ManualSend send;
    send.Flow("32 00 00");
    EXPECT_FALSE(send.unit.Sending());
    EXPECT_EQ(send.unit.NextReadyNs(), kNoTimeNs);
    EXPECT_EQ(send.unit.Counts().overflowAborts, 1u);
    send.Flow("30 00 00"); // too late: nobody asked for it
    EXPECT_EQ(send.unit.NextReadyNs(), kNoTimeNs);
}

TEST(IsoTpEndpoint, MissingFlowControlTimesOutAfterOneSecond) {
    ManualSend send;
    const uint64_t firstEnd = send.nowNs;
    EXPECT_EQ(send.unit.NextTimeoutNs(), firstEnd + IsoTpEndpoint::kTimeoutNs);
    send.unit.AdvanceTo(firstEnd + IsoTpEndpoint::kTimeoutNs - 1);
    EXPECT_TRUE(send.unit.Sending());
    send.unit.AdvanceTo(firstEnd + IsoTpEndpoint::kTimeoutNs);
    EXPECT_FALSE(send.unit.Sending());
    EXPECT_EQ(send.unit.Counts().flowControlTimeouts, 1u);
    EXPECT_EQ(send.unit.NextTimeoutNs(), kNoTimeNs);
    // A flow control that comes after the timeout finds nothing to continue;
    // one that comes just in time does.
    ManualSend late;
    late.Flow("30 00 00", IsoTpEndpoint::kTimeoutNs);
    EXPECT_FALSE(late.unit.Sending());
    EXPECT_EQ(late.unit.Counts().flowControlTimeouts, 1u);
    ManualSend inTime;
    inTime.Flow("30 00 00", IsoTpEndpoint::kTimeoutNs - 1);
    EXPECT_TRUE(inTime.unit.Sending());
}

// The unit receives: its flow control, its block size, the timeout.
struct ManualReceive {
    IsoTpEndpoint unit;
    uint64_t nowNs = kStartNs;

    explicit ManualReceive(IsoTpSettings settings) : unit(settings) {}

    std::optional<std::vector<uint8_t>> Frame(const char* data, uint64_t afterNs = kFrameNs) {
        nowNs += afterNs;
        return unit.FrameReceived(DataFrame(0x7E0, data), nowNs);
    }
    // The unit's owed frame, sent now.
    std::string SendFlowControl() {
        if (unit.NextReadyNs() == kNoTimeNs) {
            return "none";
        }
        const std::string text = FrameText(unit.NextFrame());
        nowNs = std::max(nowNs, unit.NextReadyNs()) + kFrameNs;
        unit.FrameSent(nowNs);
        return text;
    }
};

TEST(IsoTpEndpoint, UnitsOwnFlowControlCarriesItsBlockSizeAndSeparation) {
    IsoTpSettings settings = UnitSide();
    settings.blockSize = 2;
    settings.stMinMs = 5;
    ManualReceive rx(settings);
    EXPECT_FALSE(rx.Frame("10 1A 2E F1 90 01 02 03")); // 26 bytes: 6 + 3 frames
    EXPECT_EQ(rx.SendFlowControl(), "30 02 05 CC CC CC CC CC");
    EXPECT_FALSE(rx.Frame("21 04 05 06 07 08 09 0A"));
    EXPECT_EQ(rx.unit.NextReadyNs(), kNoTimeNs);
    EXPECT_FALSE(rx.Frame("22 0B 0C 0D 0E 0F 10 11"));
    EXPECT_EQ(rx.SendFlowControl(), "30 02 05 CC CC CC CC CC"); // after the block
    const std::optional<std::vector<uint8_t>> message = rx.Frame("23 12 13 14 15 16 17 18");
    ASSERT_TRUE(message);
    EXPECT_EQ(ByteText(*message), "2E F1 90 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 "
                                  "12 13 14 15 16 17");
    EXPECT_EQ(rx.SendFlowControl(), "none");
}

TEST(IsoTpEndpoint, MissingConsecutiveFrameTimesOutAfterOneSecond) {
    ManualReceive rx(UnitSide());
    rx.Frame("10 0A 2E F1 90 01 02 03");
    EXPECT_EQ(rx.unit.NextTimeoutNs(), kNoTimeNs); // not before its flow control went
    rx.SendFlowControl();
    EXPECT_EQ(rx.unit.NextTimeoutNs(), rx.nowNs + IsoTpEndpoint::kTimeoutNs);
    EXPECT_FALSE(rx.Frame("21 04 05 06 07", IsoTpEndpoint::kTimeoutNs));
    EXPECT_EQ(rx.unit.Counts().consecutiveTimeouts, 1u);
    // In time, the same frame completes it.
    ManualReceive inTime(UnitSide());
    inTime.Frame("10 0A 2E F1 90 01 02 03");
    inTime.SendFlowControl();
    EXPECT_TRUE(inTime.Frame("21 04 05 06 07", IsoTpEndpoint::kTimeoutNs - 1));
    EXPECT_EQ(inTime.unit.Counts().consecutiveTimeouts, 0u);
}

TEST(IsoTpEndpoint, ConsecutiveFrameOutOfOrderEndsTheReception) {
    ManualReceive rx(UnitSide());
    rx.Frame("10 10 01 02 03 04 05 06");
    rx.SendFlowControl();
    EXPECT_FALSE(rx.Frame("22 07 08 09 0A 0B 0C 0D"));
    EXPECT_EQ(rx.unit.Counts().sequenceErrors, 1u);
    EXPECT_FALSE(rx.Frame("21 07 08 09 0A 0B 0C 0D"));
    EXPECT_EQ(rx.unit.NextTimeoutNs(), kNoTimeNs);
}

TEST(IsoTpEndpoint, RefusesAMessageBeyond4095BytesWithOverflow) {
    ManualReceive rx(UnitSide());
    EXPECT_FALSE(rx.Frame("10 00 00 00 10 00 01 02")); // 4096 bytes through the escape
    EXPECT_EQ(rx.SendFlowControl(), "32 00 00 CC CC CC CC CC");
    EXPECT_EQ(rx.unit.Counts().oversizedRefused, 1u);
    EXPECT_FALSE(rx.Frame("21 03 04 05 06 07 08 09"));
    EXPECT_EQ(rx.unit.NextTimeoutNs(), kNoTimeNs);
}

TEST(IsoTpEndpoint, TakesRequestsWithAnyPaddingOrNone) {
    for (const char* frame :
         {"02 3E 00", "02 3E 00 CC CC CC CC CC", "02 3E 00 AA", "02 3E 00 00 00 00 00 00"}) {
        ManualReceive rx(UnitSide());
        const std::optional<std::vector<uint8_t>> message = rx.Frame(frame);
        ASSERT_TRUE(message) << frame;
        EXPECT_EQ(ByteText(*message), "3E 00") << frame;
    }
    // A consecutive frame without padding, and one too short to be the frame.
    ManualReceive rx(UnitSide());
    rx.Frame("10 09 01 02 03 04 05 06");
    rx.SendFlowControl();
    EXPECT_FALSE(rx.Frame("21 07 08"));
    const std::optional<std::vector<uint8_t>> message = rx.Frame("21 07 08 09");
    ASSERT_TRUE(message);
    EXPECT_EQ(ByteText(*message), "01 02 03 04 05 06 07 08 09");
}

TEST(IsoTpEndpoint, SingleFrameReplacesAMessageUnderWay) {
    ManualReceive rx(UnitSide());
    rx.Frame("10 10 01 02 03 04 05 06");
    rx.SendFlowControl();
    const std::optional<std::vector<uint8_t>> message = rx.Frame("02 10 03");
    ASSERT_TRUE(message);
    EXPECT_EQ(ByteText(*message), "10 03");
    EXPECT_FALSE(rx.Frame("21 07 08 09 0A 0B 0C 0D"));
    EXPECT_EQ(rx.unit.NextTimeoutNs(), kNoTimeNs);
}

} // namespace
} // namespace zarnsim::diag
