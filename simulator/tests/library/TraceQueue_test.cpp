#include "simulator/library/TraceQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace zarnsim {
namespace {

std::vector<TimedFrame> Frames(size_t count, uint32_t firstId) {
    std::vector<TimedFrame> frames(count);
    for (size_t i = 0; i < count; ++i) {
        frames[i].frame.id = firstId + static_cast<uint32_t>(i);
        frames[i].endNs = i;
    }
    return frames;
}

struct ChunkExpectation {
    TraceDelivery mode;
    bool first;
    bool last;
    size_t count;
    uint32_t firstId;
};

struct SplitCase {
    size_t sequenceLength;
    std::vector<ChunkExpectation> chunks;
};

TEST(TraceQueue, SequencesSplitIntoFirstMiddleAndLastParts) {
    const SplitCase cases[] = {
        {4, {{TraceDelivery::Buffered, true, true, 4, 0x100}}},
        {13, {{TraceDelivery::Buffered, true, true, 13, 0x100}}},
        {14,
         {{TraceDelivery::Buffered, true, false, 13, 0x100},
          {TraceDelivery::Buffered, false, true, 1, 0x10D}}},
        {30,
         {{TraceDelivery::Buffered, true, false, 13, 0x100},
          {TraceDelivery::Buffered, false, false, 13, 0x10D},
          {TraceDelivery::Buffered, false, true, 4, 0x11A}}},
    };
    for (const SplitCase& c : cases) {
        TraceQueue queue;
        queue.PushSequence(Frames(c.sequenceLength, 0x100));
        for (const ChunkExpectation& expected : c.chunks) {
            const TraceChunk chunk = queue.TakeChunk(13);
            EXPECT_EQ(chunk.mode, expected.mode);
            EXPECT_EQ(chunk.firstPart, expected.first) << c.sequenceLength;
            EXPECT_EQ(chunk.lastPart, expected.last) << c.sequenceLength;
            ASSERT_EQ(chunk.count, expected.count) << c.sequenceLength;
            EXPECT_EQ(chunk.frames[0].frame.id, expected.firstId);
        }
        EXPECT_EQ(queue.TakeChunk(13).count, 0u);
    }
}

TEST(TraceQueue, DirectFramesAndSequencesKeepTheirOrderInSeparateBlocks) {
    TraceQueue queue;
    const std::vector<TimedFrame> direct = Frames(3, 0x123);
    queue.PushDirect(direct[0]);
    queue.PushSequence(Frames(2, 0x101));
    queue.PushSequence(Frames(2, 0x201));
    queue.PushDirect(direct[1]);
    queue.PushDirect(direct[2]);

    TraceChunk chunk = queue.TakeChunk(13);
    EXPECT_EQ(chunk.mode, TraceDelivery::Direct);
    EXPECT_EQ(chunk.count, 1u);
    chunk = queue.TakeChunk(13);
    EXPECT_EQ(chunk.mode, TraceDelivery::Buffered);
    EXPECT_EQ(chunk.count, 2u);
    EXPECT_EQ(chunk.frames[0].frame.id, 0x101u);
    EXPECT_TRUE(chunk.firstPart && chunk.lastPart);
    chunk = queue.TakeChunk(13);
    EXPECT_EQ(chunk.frames[0].frame.id, 0x201u);
    EXPECT_TRUE(chunk.firstPart && chunk.lastPart);
    chunk = queue.TakeChunk(13);
    EXPECT_EQ(chunk.mode, TraceDelivery::Direct);
    EXPECT_EQ(chunk.count, 2u);
}

TEST(TraceQueue, OverflowIsCountedNotLostSilently) {
    TraceQueue queue(5);
    const std::vector<TimedFrame> frames = Frames(7, 0x100);
    for (const TimedFrame& frame : frames) {
        queue.PushDirect(frame);
    }
    EXPECT_EQ(queue.Size(), 5u);
    EXPECT_EQ(queue.DroppedFrames(), 2u);
    // A sequence that does not fit whole is dropped whole.
    queue.TakeChunk(13);
    queue.PushSequence(Frames(6, 0x200));
    EXPECT_EQ(queue.DroppedFrames(), 8u);
    queue.PushSequence(Frames(5, 0x200));
    EXPECT_EQ(queue.Size(), 5u);
    EXPECT_EQ(queue.DroppedFrames(), 8u);
}

} // namespace
} // namespace zarnsim
