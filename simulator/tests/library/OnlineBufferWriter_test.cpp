#include "simulator/library/OnlineBufferWriter.h"

#include <gtest/gtest.h>

#include <cstring>

#include "monitor/OnlineDataReader.h"
#include "simulator/library/RecordEncoding.h"

namespace zarnsim {
namespace {

using namespace online_data;

TimedFrame MakeFrame(uint32_t id, IdentifierFormat format, uint8_t length, uint64_t endNs,
                     FrameDirection direction = FrameDirection::Received) {
    TimedFrame timed;
    timed.frame.id = id;
    timed.frame.format = format;
    timed.frame.length = length;
    for (uint8_t i = 0; i < 8; ++i) {
        timed.frame.data[i] = static_cast<uint8_t>(id + i);
    }
    timed.frame.direction = direction;
    timed.endNs = endNs;
    return timed;
}

TEST(RecordEncoding, FramesReadBackThroughTheDemosRecordFields) {
    struct Case {
        TimedFrame frame;
        uint32_t shownId;
        IdentifierFormat format;
        FrameDirection direction;
        uint32_t timeStamp;
    };
    const Case cases[] = {
        {MakeFrame(0x10A, IdentifierFormat::Standard, 8, 1'000'000), 0x10A,
         IdentifierFormat::Standard, FrameDirection::Received, 10},
        {MakeFrame(0x7FF, IdentifierFormat::Standard, 0, 99'999), 0x7FF, IdentifierFormat::Standard,
         FrameDirection::Received, 0},
        {MakeFrame(0x123, IdentifierFormat::Standard, 4, 123'456'789'000,
                   FrameDirection::Transmitted),
         0x123, IdentifierFormat::Standard, FrameDirection::Transmitted, 1234567},
        // Extended: the top eleven bits of 0x18FEF100 are 0x63F.
        {MakeFrame(0x18FEF100, IdentifierFormat::Extended, 8, 0), 0x63F, IdentifierFormat::Extended,
         FrameDirection::Received, 0},
        // 2^32 units of 100 us later the stamp wraps to 0.
        {MakeFrame(0x200, IdentifierFormat::Standard, 2, 4294967296ull * 100000ull), 0x200,
         IdentifierFormat::Standard, FrameDirection::Received, 0},
    };
    for (const Case& c : cases) {
        const FrameRecord record = EncodeFrameRecord(c.frame);
        EXPECT_EQ(IdentifierOf(record), c.shownId);
        EXPECT_EQ(FormatOf(record), c.format);
        EXPECT_EQ(DirectionOf(record), c.direction);
        EXPECT_EQ(DataLengthCodeOf(record), c.frame.frame.length);
        EXPECT_EQ(TimeStampOf(record), c.timeStamp);
        EXPECT_EQ(std::memcmp(DataOf(record), c.frame.frame.data.data(), 8), 0);
    }
    // The extended identifier is carried whole: (id << 3), most significant byte first.
    const FrameRecord extended = EncodeFrameRecord(cases[3].frame);
    EXPECT_EQ(ExtendedIdentifierOf(extended), 0x18FEF100u);
}

TEST(OnlineBufferWriter, FullBufferReadsBackBlockForBlock) {
    OnlineBufferWriter writer;
    writer.Begin();
    const TimedFrame last = MakeFrame(0x300, IdentifierFormat::Standard, 4, 5'000'000);
    writer.AddLastFrame(0xBEEF, EncodeFrameRecord(last));
    ObservedUpdateRecord low[17];
    for (uint8_t i = 0; i < 17; ++i) {
        low[i] =
            EncodeObservedUpdate(i, MakeFrame(0x100u + i, IdentifierFormat::Standard, i % 9, i));
    }
    writer.AddObservedUpdates(kObservedKind1, low, 17);
    ObservedUpdateRecord high[3];
    for (uint8_t i = 0; i < 3; ++i) {
        high[i] = EncodeObservedUpdate(static_cast<uint8_t>(17 + i),
                                       MakeFrame(0x200u + i, IdentifierFormat::Extended, 8, 20));
    }
    writer.AddObservedUpdates(kObservedKind2, high, 3);
    TraceChunk chunk;
    chunk.mode = TraceDelivery::Buffered;
    chunk.firstPart = true;
    chunk.lastPart = false;
    chunk.count = 13;
    for (size_t i = 0; i < 13; ++i) {
        chunk.frames[i] =
            MakeFrame(0x540u + static_cast<uint32_t>(i), IdentifierFormat::Standard, 5, i * 100000);
    }
    writer.AddTrace(chunk);

    ASSERT_EQ(writer.BlockCount(), 4u);
    ASSERT_EQ(writer.Size(), 33u + 243u + 47u + 241u);
    const OnlineData data = ReadOnlineData(writer.Data(), writer.Size(), writer.BlockCount());
    EXPECT_EQ(data.blocksTaken, 4u);
    EXPECT_EQ(data.end, ReadEnd::AfterTrace);
    ASSERT_TRUE(data.lastFrame);
    EXPECT_EQ(data.lastFrame->frameCounter, 0xBEEF);
    EXPECT_EQ(IdentifierOf(data.lastFrame->frame), 0x300u);
    EXPECT_EQ(TimeStampOf(data.lastFrame->frame), 50u);
    ASSERT_TRUE(data.observedKind1);
    ASSERT_EQ(data.observedKind1->recordsRead, 17u);
    for (uint8_t i = 0; i < 17; ++i) {
        EXPECT_EQ(RowIndexOf(data.observedKind1->records[i]), i);
        EXPECT_EQ(DataLengthCodeOf(data.observedKind1->records[i]), i % 9);
    }
    ASSERT_TRUE(data.observedKind2);
    ASSERT_EQ(data.observedKind2->recordsRead, 3u);
    EXPECT_EQ(RowIndexOf(data.observedKind2->records[2]), 19);
    EXPECT_EQ(FormatOf(data.observedKind2->records[0]), IdentifierFormat::Extended);
    ASSERT_TRUE(data.trace);
    EXPECT_EQ(data.trace->mode, ::TraceMode::Buffered);
    EXPECT_TRUE(data.trace->firstPart);
    EXPECT_FALSE(data.trace->lastPart);
    ASSERT_EQ(data.trace->recordsRead, 13u);
    EXPECT_EQ(IdentifierOf(data.trace->records[12]), 0x54Cu);
    EXPECT_EQ(TimeStampOf(data.trace->records[12]), 12u);
}

TEST(OnlineBufferWriter, RecordCountsAreCutToWhatOneBlockCanHold) {
    OnlineBufferWriter writer;
    writer.Begin();
    ObservedUpdateRecord many[20]{};
    writer.AddObservedUpdates(kObservedKind1, many, 20);
    TraceChunk chunk;
    chunk.count = 13;
    writer.AddTrace(chunk);
    ASSERT_EQ(writer.BlockCount(), 2u);
    EXPECT_EQ(writer.Data()[0], 243u);
    EXPECT_EQ(writer.Data()[4], 17u);
    EXPECT_EQ(writer.Data()[243], 241u);
    EXPECT_EQ(writer.Data()[243 + 2], kDirectTraceKind);
    const OnlineData data = ReadOnlineData(writer.Data(), writer.Size(), writer.BlockCount());
    ASSERT_TRUE(data.trace);
    EXPECT_EQ(data.trace->mode, ::TraceMode::Direct);
}

TEST(OnlineBufferWriter, DirectAndBufferedTraceKindsAreNotTakenAsOtherBlocks) {
    for (TraceDelivery mode : {TraceDelivery::Direct, TraceDelivery::Buffered}) {
        OnlineBufferWriter writer;
        writer.Begin();
        TraceChunk chunk;
        chunk.mode = mode;
        chunk.firstPart = chunk.lastPart = true;
        chunk.count = 1;
        writer.AddTrace(chunk);
        const OnlineData data = ReadOnlineData(writer.Data(), writer.Size(), 1);
        EXPECT_FALSE(data.lastFrame);
        EXPECT_FALSE(data.observedKind1);
        EXPECT_FALSE(data.observedKind2);
        ASSERT_TRUE(data.trace);
        EXPECT_EQ(data.trace->mode,
                  mode == TraceDelivery::Buffered ? ::TraceMode::Buffered : ::TraceMode::Direct);
        EXPECT_EQ(data.trace->firstPart, mode == TraceDelivery::Buffered);
    }
}

} // namespace
} // namespace zarnsim
