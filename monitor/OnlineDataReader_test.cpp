/*
 * Checks ReadOnlineData against byte buffers made by OnlineBufferBuilder. A table of cases pins
 * which blocks each read takes and which ReadEnd it reports. Separate tests compare the copied
 * records and cover the record-count limits, the part flags of a buffered trace, stepping by
 * declared length, a null start and every truncation of a full buffer. Each test builds bytes,
 * reads them with a block count and inspects the OnlineData, often through Taken, which turns the
 * taken blocks into a letter string.
 */
#include "monitor/OnlineDataReader.h"

#include "monitor/OnlineBufferBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace online_data;

// Reads exactly the builder's bytes: AddressSanitizer catches a read past them.
OnlineData Read(const OnlineBufferBuilder& builder, uint16_t blockCount) {
    // The size passed is exactly the built length, not kMaxOnlineDataBytes, so the bound the
    // reader sees is the end of the blocks themselves.
    const std::vector<uint8_t>& bytes = builder.Bytes();
    return ReadOnlineData(bytes.data(), bytes.size(), blockCount);
}

// Compares the whole byte array of both records, so a copy counts as equal only when every byte
// matches, not just the fields the test sets.
bool SameFrame(const FrameRecord& a, const FrameRecord& b) {
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

bool SameUpdate(const ObservedUpdateRecord& a, const ObservedUpdateRecord& b) {
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

// Record n gets 0x100 + n as its first argument and seed + n as its last, so records vary with
// their index and with the seed. The uint8_t cast would wrap past 255, which the counts used here,
// at most 13, never reach.
std::vector<FrameRecord> Frames(size_t count, uint8_t seed) {
    std::vector<FrameRecord> frames;
    for (size_t i = 0; i < count; ++i) {
        const auto n = static_cast<uint8_t>(i);
        frames.push_back(MakeTestFrame(0x100u + n, static_cast<uint8_t>(n % 9), 1000u * n,
                                       n % 2 == 1, static_cast<uint8_t>(seed + n)));
    }
    return frames;
}

// Same scheme as Frames: record n gets n first and seed + n last. FullBuffer uses 17 of them, the
// most a block may hold.
std::vector<ObservedUpdateRecord> Updates(size_t count, uint8_t seed) {
    std::vector<ObservedUpdateRecord> updates;
    for (size_t i = 0; i < count; ++i) {
        const auto n = static_cast<uint8_t>(i);
        updates.push_back(MakeTestUpdate(n, static_cast<uint8_t>(n % 9), 10u * n,
                                         static_cast<uint8_t>(seed + n)));
    }
    return updates;
}

// Which blocks were taken, as letters in reading order: L last frame, 1 and 2
// observed updates, D direct or B buffered trace.
std::string Taken(const OnlineData& data) {
    // The letters are added in OnlineData's field order, which is also the order the steps take
    // blocks. The expected strings in the tables can therefore be read as the reading order.
    std::string taken;
    if (data.lastFrame) {
        taken += 'L';
    }
    if (data.observedKind1) {
        taken += '1';
    }
    if (data.observedKind2) {
        taken += '2';
    }
    if (data.trace) {
        // Mode decides the letter, so a trace kind with bit 0 set shows as B and any other as D.
        taken += data.trace->mode == TraceMode::Buffered ? 'B' : 'D';
    }
    return taken;
}

// Shared by every case with a last-frame block, so the copy tests can compare against it.
const FrameRecord kLastFrame = MakeTestFrame(0x10A, 0x83, 1234567, true, 0x40);

// Each block holds the most its kind allows (17 kind-1 updates, 13 trace frames). By the header's
// sizes the blocks need 33, 5 + 14*17 = 243, 5 + 14*3 = 47 and 7 + 18*13 = 241 bytes, each within
// a one-byte length.
OnlineBufferBuilder FullBuffer() {
    OnlineBufferBuilder builder;
    builder.LastFrame(6, kLastFrame)
        .ObservedUpdates(1, Updates(17, 0x50))
        .ObservedUpdates(2, Updates(3, 0x60))
        .Trace(kDirectTraceKind, 0, Frames(13, 0x70));
    return builder;
}

// What one read takes and where it ends: the steps take the blocks in their
// order, and a length below a block's content, 0 included, leaves the block
// untaken and ends the reading; the blocks taken before stay taken.
struct ReadCase {
    const char* name;
    OnlineBufferBuilder buffer;
    uint16_t blockCount;
    // The expected Taken() string. Its length is also the expected blocksTaken.
    const char* taken;
    ReadEnd end;
};

std::vector<ReadCase> ReadCases() {
    // One frame makes a trace of 7 + 18 = 25 bytes.
    const std::vector<FrameRecord> one = Frames(1, 0);
    // Two frames make a trace of 7 + 36 = 43 bytes, so the "trace one byte short" case declares
    // 42.
    const std::vector<FrameRecord> two = Frames(2, 0);
    // Worked case, kind 2 before kind 1: step 3 finds kind 2 and passes it on, and step 4 takes
    // it. At step 5 the kind-1 block has type 0x21, so it is taken as the trace. Its kind has bit
    // 0 set, so it is buffered, giving "2B" and AfterTrace.
    return {
        // The steps, in order.
        {"count 0 reads nothing", FullBuffer(), 0, "", ReadEnd::NoBlockLeft},
        {"one trace block", OnlineBufferBuilder().Trace(kDirectTraceKind, 0, one), 1, "D",
         ReadEnd::AfterTrace},
        {"last frame and trace",
         OnlineBufferBuilder().LastFrame(5, kLastFrame).Trace(kBufferedTraceKind, 3, one), 2, "LB",
         ReadEnd::AfterTrace},
        {"kind 1 and kind 2 with count 1",
         OnlineBufferBuilder().ObservedUpdates(1, Updates(1, 0)).ObservedUpdates(2, Updates(1, 0)),
         1, "1", ReadEnd::NoBlockLeft},
        {"full buffer", FullBuffer(), 4, "L12D", ReadEnd::AfterTrace},
        {"full buffer, count 3", FullBuffer(), 3, "L12", ReadEnd::NoBlockLeft},
        {"kind 2 alone", OnlineBufferBuilder().ObservedUpdates(2, Updates(2, 0)), 1, "2",
         ReadEnd::NoBlockLeft},
        {"kind 2 before kind 1: kind 1 is a buffered trace at the trace step",
         OnlineBufferBuilder().ObservedUpdates(2, Updates(1, 0)).ObservedUpdates(1, Updates(1, 0)),
         2, "2B", ReadEnd::AfterTrace},
        {"type 0x20 first",
         OnlineBufferBuilder().Raw({5, 0x20, 0, 0, 0}).Trace(kDirectTraceKind, 0, one), 3, "",
         ReadEnd::OtherType},
        {"type 0x20 after last frame",
         OnlineBufferBuilder().LastFrame(1, kLastFrame).Raw({5, 0x20, 1, 0, 0}), 2, "L",
         ReadEnd::OtherType},
        {"kind 0 with type 0x20 is not a last frame", OnlineBufferBuilder().Raw({33, 0x20, 0}), 1,
         "", ReadEnd::OtherType},
        {"trace kind 0xFE is direct", OnlineBufferBuilder().Trace(0xFE, 0, one), 1, "D",
         ReadEnd::AfterTrace},
        {"trace kind 0xFF is buffered", OnlineBufferBuilder().Trace(0xFF, 0, one), 1, "B",
         ReadEnd::AfterTrace},
        // A length short of the block's content.
        {"length 0 first", OnlineBufferBuilder().Trace(kDirectTraceKind, 0, two).WithLength(0), 3,
         "", ReadEnd::ShortBlock},
        {"length 0 after last frame",
         OnlineBufferBuilder()
             .LastFrame(1, kLastFrame)
             .Trace(kDirectTraceKind, 0, two)
             .WithLength(0),
         3, "L", ReadEnd::ShortBlock},
        {"length 2: no room for the kind", OnlineBufferBuilder().Raw({2, 0x21, 0, 0, 0}), 1, "",
         ReadEnd::ShortBlock},
        {"last frame of 32", OnlineBufferBuilder().LastFrame(1, kLastFrame).WithLength(32), 1, "",
         ReadEnd::ShortBlock},
        {"kind 1 one byte short",
         OnlineBufferBuilder().ObservedUpdates(1, Updates(3, 0)).WithLength(5 + 14 * 3 - 1), 1, "",
         ReadEnd::ShortBlock},
        {"kind 2 of 4 bytes", OnlineBufferBuilder().ObservedUpdates(2, {}).WithLength(4), 1, "",
         ReadEnd::ShortBlock},
        {"trace one byte short",
         OnlineBufferBuilder().Trace(kDirectTraceKind, 0, two).WithLength(7 + 18 * 2 - 1), 1, "",
         ReadEnd::ShortBlock},
        {"trace of 6 bytes", OnlineBufferBuilder().Trace(kBufferedTraceKind, 3, {}).WithLength(6),
         1, "", ReadEnd::ShortBlock},
        {"count 18 needs only the header",
         OnlineBufferBuilder().ObservedUpdates(1, {}, 18).WithLength(5).Trace(kDirectTraceKind, 0,
                                                                              two),
         2, "1D", ReadEnd::AfterTrace},
        {"count 14 needs only the header",
         OnlineBufferBuilder().Trace(kBufferedTraceKind, 3, {}, 14).WithLength(7), 1, "B",
         ReadEnd::AfterTrace},
        {"count above the blocks present", OnlineBufferBuilder().LastFrame(1, kLastFrame), 4, "L",
         ReadEnd::PastEnd},
        {"length beyond the bytes given",
         OnlineBufferBuilder().ObservedUpdates(1, Updates(1, 0)).WithLength(200), 1, "1",
         ReadEnd::NoBlockLeft},
        {"length beyond the bytes given, then more blocks",
         OnlineBufferBuilder().ObservedUpdates(1, Updates(1, 0)).WithLength(200), 2, "1",
         ReadEnd::PastEnd},
    };
}

// The "length beyond the bytes given" cases show the bound is the content, not the declared
// length. A kind-1 block with one update needs 19 bytes, so declaring 200 still lets it be taken.
// With count 1 the reading ends NoBlockLeft. With count 2 the next block would start 200 bytes on,
// past the end, so it ends PastEnd.
TEST(OnlineDataReaderTest, StepsTakeBlocksInOrderAndShortLengthsEndTheReading) {
    // All cases run in one test. The name streamed into each expectation tells which one failed.
    for (const ReadCase& c : ReadCases()) {
        const OnlineData data = Read(c.buffer, c.blockCount);
        EXPECT_EQ(Taken(data), c.taken) << c.name;
        // Each taken block fills exactly one optional, so the count must match the letters.
        EXPECT_EQ(data.blocksTaken, std::string(c.taken).size()) << c.name;
        // "kind 0 with type 0x20" gives only 3 bytes against a length of 33 yet ends OtherType,
        // because the type is judged before the content is checked against the bytes. "count above
        // the blocks present" ends PastEnd, not NoBlockLeft, because count is left but no header
        // bytes remain.
        EXPECT_EQ(data.end, c.end) << c.name;
    }
}

// Every record up to the limits is compared. A wrong stride (14 per update, 18 per trace frame) or
// header size would show as a mismatch at some index.
TEST(OnlineDataReaderTest, FullBufferRecordsAreCopied) {
    const OnlineBufferBuilder builder = FullBuffer();
    const OnlineData data = Read(builder, 4);
    ASSERT_EQ(Taken(data), "L12D");

    // 6 is the counter FullBuffer writes.
    EXPECT_EQ(data.lastFrame->frameCounter, 6);
    EXPECT_TRUE(SameFrame(data.lastFrame->frame, kLastFrame));

    const std::vector<ObservedUpdateRecord> kind1 = Updates(17, 0x50);
    EXPECT_EQ(data.observedKind1->kind, ObservedUpdateKind::Kind1);
    EXPECT_EQ(data.observedKind1->recordCount, 17);
    EXPECT_FALSE(data.observedKind1->countOverLimit);
    // ASSERT stops before the loop when the count is wrong, so no unread slot is compared.
    ASSERT_EQ(data.observedKind1->recordsRead, 17u);
    for (size_t i = 0; i < 17; ++i) {
        EXPECT_TRUE(SameUpdate(data.observedKind1->records[i], kind1[i])) << i;
    }
    const std::vector<ObservedUpdateRecord> kind2 = Updates(3, 0x60);
    EXPECT_EQ(data.observedKind2->kind, ObservedUpdateKind::Kind2);
    ASSERT_EQ(data.observedKind2->recordsRead, 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(SameUpdate(data.observedKind2->records[i], kind2[i])) << i;
    }
    const std::vector<FrameRecord> trace = Frames(13, 0x70);
    EXPECT_EQ(data.trace->recordCount, 13);
    ASSERT_EQ(data.trace->recordsRead, 13u);
    for (size_t i = 0; i < 13; ++i) {
        EXPECT_TRUE(SameFrame(data.trace->records[i], trace[i])) << i;
    }
}

// The fifth block is a complete trace with different records. Matching record 0 with the 0xA0
// frame shows the first trace was kept and the second never read, though count 5 would allow it.
TEST(OnlineDataReaderTest, FiveBlocksEndAfterTheFirstTrace) {
    OnlineBufferBuilder builder;
    builder.LastFrame(1, kLastFrame)
        .ObservedUpdates(1, Updates(1, 0))
        .ObservedUpdates(2, Updates(1, 0))
        .Trace(kDirectTraceKind, 0, Frames(1, 0xA0))
        .Trace(kDirectTraceKind, 0, Frames(2, 0xB0));
    const OnlineData data = Read(builder, 5);
    EXPECT_EQ(Taken(data), "L12D");
    EXPECT_EQ(data.blocksTaken, 4u);
    EXPECT_EQ(data.end, ReadEnd::AfterTrace);
    ASSERT_EQ(data.trace->recordsRead, 1u);
    EXPECT_TRUE(SameFrame(data.trace->records[0], Frames(1, 0xA0)[0]));
}

// recordsPresent is how many records the builder writes. recordCount is the count written into the
// header and may differ from it.
struct CountCase {
    const char* name;
    size_t recordsPresent;
    uint16_t recordCount;
    bool overLimit;
    size_t recordsRead;
};

// "count 18 in a block of 17": the block holds 17 records, yet none is read. Kind 2 after it is
// still found, so the reader steps by the declared length rather than by records read.
TEST(OnlineDataReaderTest, ObservedUpdateCountLimit) {
    const CountCase cases[] = {
        {"0 records", 0, 0, false, 0},
        {"17 records", 17, 17, false, 17},
        {"count 18 in a block of 17", 17, 18, true, 0},
        {"count 255", 0, 255, true, 0},
    };
    for (const CountCase& c : cases) {
        OnlineBufferBuilder builder;
        builder
            .ObservedUpdates(1, Updates(c.recordsPresent, 0x30),
                             static_cast<uint8_t>(c.recordCount))
            .ObservedUpdates(2, Updates(2, 0x90)); // still reached after the block
        const OnlineData data = Read(builder, 2);
        ASSERT_EQ(Taken(data), "12") << c.name;
        EXPECT_EQ(data.observedKind1->recordCount, c.recordCount) << c.name;
        EXPECT_EQ(data.observedKind1->countOverLimit, c.overLimit) << c.name;
        EXPECT_EQ(data.observedKind1->recordsRead, c.recordsRead) << c.name;
        EXPECT_EQ(data.observedKind2->recordsRead, 2u) << c.name;
        // Checking record 1 of kind 2 shows that block was read from its own start, not from where
        // the skipped records left off.
        EXPECT_TRUE(SameUpdate(data.observedKind2->records[1], Updates(2, 0x90)[1])) << c.name;
    }
}

// A count of 0x0100 has one byte 0x01 and one byte 0x00, each within the limit on its own. Only a
// reader that uses both bytes finds it over 13.
TEST(OnlineDataReaderTest, TraceCountLimit) {
    const CountCase cases[] = {
        {"0 records", 0, 0, false, 0},
        {"13 records", 13, 13, false, 13},
        {"count 14 in a block of 13", 13, 14, true, 0},
        {"count 0xFFFF", 0, 0xFFFF, true, 0},
        {"count 0x0100 (high byte read)", 1, 0x0100, true, 0},
    };
    for (const CountCase& c : cases) {
        OnlineBufferBuilder builder;
        // The fourth argument overrides the count written into the header; the frames given are
        // what the block holds.
        builder.Trace(kDirectTraceKind, 0, Frames(c.recordsPresent, 0x30), c.recordCount);
        const OnlineData data = Read(builder, 1);
        ASSERT_EQ(Taken(data), "D") << c.name;
        EXPECT_EQ(data.trace->recordCount, c.recordCount) << c.name;
        EXPECT_EQ(data.trace->countOverLimit, c.overLimit) << c.name;
        EXPECT_EQ(data.trace->recordsRead, c.recordsRead) << c.name;
    }
}

// flags is the byte the builder writes beside the kind. firstPart and lastPart are what the reader
// must report.
struct PartFlagCase {
    uint8_t kind;
    uint8_t flags;
    uint16_t recordCount;
    bool firstPart;
    bool lastPart;
};

TEST(OnlineDataReaderTest, PartFlagsActInBufferedTraceOnly) {
    const PartFlagCase cases[] = {
        {kBufferedTraceKind, 0x00, 2, false, false}, // a middle part
        {kBufferedTraceKind, 0x01, 2, true, false},  //
        {kBufferedTraceKind, 0x02, 2, false, true},  //
        {kBufferedTraceKind, 0x03, 2, true, true},   //
        {kBufferedTraceKind, 0x03, 14, true, true},  // count over the limit: flags still act
        {kBufferedTraceKind, 0xFC, 2, false, false}, // bits 2-7 are not flags
        {kDirectTraceKind, 0x03, 2, false, false},   // a direct trace has no parts
    };
    for (const PartFlagCase& c : cases) {
        OnlineBufferBuilder builder;
        // Over the limit no frames are written, so the block is only its 7-byte header, which is
        // enough for such a count.
        builder.Trace(c.kind, c.flags, Frames(c.recordCount <= 13 ? c.recordCount : 0, 0),
                      c.recordCount);
        const OnlineData data = Read(builder, 1);
        // Every case must still take the trace, or the flag checks would read an empty optional.
        ASSERT_TRUE(data.trace.has_value()) << int{c.flags};
        EXPECT_EQ(data.trace->firstPart, c.firstPart) << int{c.kind} << " " << int{c.flags};
        EXPECT_EQ(data.trace->lastPart, c.lastPart) << int{c.kind} << " " << int{c.flags};
    }
}

// Nothing depends on the padding's value. A reader that stepped by content size instead of length
// would land inside the padding rather than on the next block.
TEST(OnlineDataReaderTest, LengthLeadsToTheNextBlock) {
    // Padding inside a block's length is stepped over, not read as a block.
    OnlineBufferBuilder builder;
    builder.LastFrame(9, kLastFrame)
        .WithPadding(20)
        .ObservedUpdates(1, Updates(2, 0))
        .WithPadding(1)
        .Trace(kDirectTraceKind, 0, Frames(2, 0x44));
    const OnlineData data = Read(builder, 3);
    EXPECT_EQ(Taken(data), "L1D");
    EXPECT_EQ(data.lastFrame->frameCounter, 9);
    ASSERT_EQ(data.trace->recordsRead, 2u);
    EXPECT_TRUE(SameFrame(data.trace->records[1], Frames(2, 0x44)[1]));
}

// A null start with size 0 is allowed. Count 3 remains but no header bytes exist, so the end is
// PastEnd rather than NoBlockLeft.
TEST(OnlineDataReaderTest, NothingGivenReadsNothing) {
    const OnlineData data = ReadOnlineData(nullptr, 0, 3);
    EXPECT_EQ(Taken(data), "");
    EXPECT_EQ(data.end, ReadEnd::PastEnd);
}

// Every cut of the full buffer: the blocks that still fit whole are read as in
// the whole buffer, the one cut short is not taken, and nothing past the cut is
// read (the cut copy is its own heap block).
TEST(OnlineDataReaderTest, EveryCutOfAFullBufferReadsTheWholeBlocksBeforeIt) {
    const OnlineBufferBuilder builder = FullBuffer();
    const std::vector<uint8_t>& whole = builder.Bytes();
    // Offsets of each block. By the header's sizes these are 0, 33, 276 and 323, and the whole
    // buffer is 564 bytes.
    const std::vector<size_t>& starts = builder.BlockStarts();
    const char* kOrder = "L12D";
    // Sizes run from 0 to the full length inclusive, so the uncut buffer is read too.
    for (size_t size = 0; size <= whole.size(); ++size) {
        // At size 0 the empty copy may give a null data pointer, which the reader accepts when
        // size is 0.
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(size));
        const OnlineData data = ReadOnlineData(cut.data(), cut.size(), 4);
        // Counts the leading blocks whose end (the next start, or the buffer's end for the last)
        // lies within the cut. For example, size 275 gives 1, since 33 ≤ 275 < 276, so only "L" is
        // expected.
        size_t wholeBlocks = 0;
        while (wholeBlocks < starts.size() &&
               (wholeBlocks + 1 < starts.size() ? starts[wholeBlocks + 1] : whole.size()) <= size) {
            ++wholeBlocks;
        }
        ASSERT_EQ(Taken(data), std::string(kOrder, wholeBlocks)) << "size " << size;
        // With fewer than four whole blocks, the next block's header or content runs past the cut,
        // even a cut inside its first 3 bytes, so the end must be PastEnd rather than ShortBlock
        // or OtherType.
        EXPECT_EQ(data.end, wholeBlocks == 4 ? ReadEnd::AfterTrace : ReadEnd::PastEnd)
            << "size " << size;
        // Once the last frame is taken, its copy must equal kLastFrame however much of the buffer
        // follows.
        if (wholeBlocks >= 1) {
            EXPECT_TRUE(SameFrame(data.lastFrame->frame, kLastFrame)) << "size " << size;
        }
    }
}

} // namespace
