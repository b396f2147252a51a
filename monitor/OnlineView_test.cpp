/*
 * Checks PlanOnlineView by reading builder-made buffers through ReadOnlineData, turning the
 * planned edits into text lines with Describe and comparing them with expected lines. It also
 * checks the caller state the planner writes back through OnlineViewState. A table covers the
 * last-frame, observed-update, direct and buffered trace paths and the trace-row bound. Further
 * tests check that edits keep copies of their records, that a buffered trace carries across two
 * plans through the caller's slots, and that ListOf gives each edit kind its list. Expected texts
 * are spelled out in full, so they also pin the row formats and column numbers.
 */
#include "monitor/OnlineView.h"

#include "monitor/OnlineBufferBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace online_data;

constexpr uint8_t kDirect = kDirectTraceKind;
constexpr uint8_t kBuffered = kBufferedTraceKind;
constexpr uint8_t kFirst = kFirstPartFlag;
constexpr uint8_t kLast = kLastPartFlag;

// `count` frames on identifiers base, base + 1, ...: frame i at i ms, with one
// data byte 0x10.
std::vector<FrameRecord> Frames(uint32_t base, int count) {
    std::vector<FrameRecord> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(MakeTestFrame(base + static_cast<uint32_t>(i), 0x01, 10u * i));
    return frames;
}

// One edit as a line: kind, "+" when appended, row, then column=text per cell
// in the order written.
std::string Describe(const RowEdit& edit) {
    // Indexed by the enum's value, so the names must stay in RowEditKind's order: ClearTrace,
    // TrimTrace, AppendTraceRow, WriteLastFrame, UpdateObserved.
    static const char* const kNames[] = {"clear", "trim", "trace", "last", "update"};
    std::string line = kNames[static_cast<int>(edit.kind)];
    if (edit.appended)
        line += '+';
    // A ClearTrace edit has row -1, so it renders as "clear -1:" with no cells.
    line += ' ' + std::to_string(edit.row) + ':';
    for (const CellText& cell : edit.cells)
        line += ' ' + std::to_string(cell.column) + '=' + cell.text;
    return line;
}

// The line of a frame of Frames() appended as trace row `row`.
std::string TraceRow(int row, uint32_t identifier, int milliseconds) {
    // 96 bytes easily hold the longest line, a six-digit row with a three-digit identifier;
    // snprintf truncates rather than overruns.
    char line[96];
    // Columns 0 to 4 are time, identifier, format, direction and data, in the order AppendTraceRow
    // writes them. Identifier 0x700 renders as 700.
    std::snprintf(line, sizeof line, "trace+ %d: 0=00:00:00.%03d 1=%03X 2=STD 3=Rx 4=10  ", row,
                  milliseconds, identifier);
    return line;
}

// Frames(base, count) appended from row firstRow on.
std::vector<std::string> TraceRows(int firstRow, uint32_t base, int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(TraceRow(firstRow + i, base + static_cast<uint32_t>(i), i));
    return lines;
}

// first is taken by value, so the caller's vector is left unchanged.
std::vector<std::string> Join(std::vector<std::string> first,
                              const std::vector<std::string>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

const FrameRecord kLastFrame = MakeTestFrame(0x123, 0x83, 1234567, true, 0xA0);
// The remark, column 5, comes second because WriteLastFrame writes it right after the time.
const char* const kLastFrameTexts = "0=00:02:03.456 5=Last Frame 1=123 2=XTD 3=Tx 4=A0  A1  A2  ";

std::string LastFrameRow(const char* prefix) {
    return std::string(prefix) + ' ' + kLastFrameTexts;
}

// The dialog's state before the fetch. The buffered trace holds
// Frames(0x700, bufferedFrames).
struct Before {
    // bufferedFrames becomes the caller's traceCount and fills that many leading slots with
    // Frames(0x700, ...).
    ListShape lists;
    uint16_t lastFrameCounter;
    int bufferedFrames;
};

struct Expected {
    std::vector<std::string> edits;
    bool traceChanges;
    // lastFrameCounter and traceCount are the caller's values after the plan, as written back
    // through the references.
    uint16_t lastFrameCounter;
    int traceCount;
    std::string fill; // "filled/dropped", " shown" for a last part; empty without buffered trace
};

struct Case {
    const char* name;
    Before before;
    OnlineBufferBuilder buffer;
    uint16_t blockCount;
    Expected expected;
};

// Gives "" when no buffered block was read. For example, 13 slots held plus a last part of 13
// frames gives "20/6 shown": 7 fit, 6 are dropped.
std::string DescribeFill(const std::optional<BufferedTraceFill>& fill) {
    if (!fill)
        return "";
    return std::to_string(fill->filled) + '/' + std::to_string(fill->dropped) +
           (fill->shown ? " shown" : "");
}

// Observed rows are 0 to 2, so an update for row 3 or above changes nothing. The trace list has 2
// rows, so direct rows start at 2.
const ListShape kThreeObserved{3, false, 2};
// The Last Frame row is row 3 of 4, so a new counter rewrites row 3 in place and an update for row
// 3 reaches it.
const ListShape kThreeObservedAndLastFrame{4, true, 2};

TEST(OnlineViewTest, EditsOfOneFetch) {
    // Bound example: 99,998 rows plus 4 would pass 100,000 by 2, so one "trim 2" edit comes first
    // and the new rows go to 99,996 through 99,999. A counter of 0 with the caller's counter at 0
    // shows nothing, as the counters are equal.
    const Case kCases[] = {
        {"last frame, new counter, no Last Frame row: appended after the observed rows",
         {kThreeObserved, 0x0500, 0},
         OnlineBufferBuilder().LastFrame(0x0501, kLastFrame),
         1,
         {{LastFrameRow("last+ 3:")}, false, 0x0501, 0, ""}},
        {"last frame, new counter, Last Frame row present: rewritten in place",
         {kThreeObservedAndLastFrame, 0x0500, 0},
         OnlineBufferBuilder().LastFrame(0x0501, kLastFrame),
         1,
         {{LastFrameRow("last 3:")}, false, 0x0501, 0, ""}},
        {"last frame, same counter: nothing shown",
         {kThreeObserved, 0x0501, 0},
         OnlineBufferBuilder().LastFrame(0x0501, kLastFrame),
         1,
         {{}, false, 0x0501, 0, ""}},
        {"last frame with counter 0 at program start: nothing shown",
         {kThreeObserved, 0, 0},
         OnlineBufferBuilder().LastFrame(0, kLastFrame),
         1,
         {{}, false, 0, 0, ""}},
        {"last frame into an empty observed list: row 0",
         {{0, false, 0}, 7, 0},
         OnlineBufferBuilder().LastFrame(8, kLastFrame),
         1,
         {{LastFrameRow("last+ 0:")}, false, 8, 0, ""}},
        {"observed updates: rows beyond the list change nothing",
         {kThreeObserved, 0, 0},
         OnlineBufferBuilder().ObservedUpdates(
             1, {MakeTestUpdate(0, 0x88, 0xFFFFFFFF, 0x01), MakeTestUpdate(7, 0x01, 0),
                 MakeTestUpdate(3, 0x01, 0), MakeTestUpdate(2, 0x73, 10000, 0x7D)}),
         1,
         {{"update 0: 0=23:18:16.729 2=XTD 4=01  02  03  04  05  06  07  08  ",
           "update 2: 0=00:00:01.000 2=STD 4=7D  7E  7F  "},
          false,
          0,
          0,
          ""}},
        {"observed updates: kind 1 before kind 2",
         {kThreeObserved, 0, 0},
         OnlineBufferBuilder()
             .ObservedUpdates(1, {MakeTestUpdate(1, 0x00, 20)})
             .ObservedUpdates(2, {MakeTestUpdate(0, 0x00, 30)}),
         2,
         {{"update 1: 0=00:00:00.002 2=STD 4=", "update 0: 0=00:00:00.003 2=STD 4="},
          false,
          0,
          0,
          ""}},
        {"observed update of a Last Frame row appended in the same fetch",
         {kThreeObserved, 0, 0},
         OnlineBufferBuilder()
             .LastFrame(1, kLastFrame)
             .ObservedUpdates(1, {MakeTestUpdate(3, 0x01, 0, 0x55), MakeTestUpdate(4, 0x01, 0)}),
         2,
         {{LastFrameRow("last+ 3:"), "update 3: 0=00:00:00.000 2=STD 4=55  "}, false, 1, 0, ""}},
        {"observed update of a Last Frame row present",
         {kThreeObservedAndLastFrame, 0, 0},
         OnlineBufferBuilder().ObservedUpdates(2, {MakeTestUpdate(3, 0x01, 0, 0x55)}),
         1,
         {{"update 3: 0=00:00:00.000 2=STD 4=55  "}, false, 0, 0, ""}},
        {"direct trace: appended after the trace rows present",
         {kThreeObserved, 0, 4},
         OnlineBufferBuilder().Trace(kDirect, 0, Frames(0x400, 3)),
         1,
         {TraceRows(2, 0x400, 3), true, 0, 4, ""}},
        {"direct trace without records: the trace list is left alone",
         {kThreeObserved, 0, 0},
         OnlineBufferBuilder().Trace(kDirect, 0, {}),
         1,
         {{}, false, 0, 0, ""}},
        {"buffered first part: collected, nothing shown",
         {kThreeObserved, 0, 5},
         OnlineBufferBuilder().Trace(kBuffered, kFirst, Frames(0x200, 13)),
         1,
         {{}, false, 0, 13, "13/0"}},
        {"buffered middle part: added to the slots filled",
         {kThreeObserved, 0, 3},
         OnlineBufferBuilder().Trace(kBuffered, 0, Frames(0x200, 2)),
         1,
         {{}, false, 0, 5, "5/0"}},
        {"buffered last part: the trace list is replaced by the whole sequence",
         {kThreeObserved, 0, 3},
         OnlineBufferBuilder().Trace(kBuffered, kLast, Frames(0x200, 2)),
         1,
         {Join(Join({"clear -1:"}, TraceRows(0, 0x700, 3)),
               {TraceRow(3, 0x200, 0), TraceRow(4, 0x201, 1)}),
          true, 0, 0, "5/0 shown"}},
        {"buffered last part: frames beyond the twentieth are dropped",
         {kThreeObserved, 0, 13},
         OnlineBufferBuilder().Trace(kBuffered, kLast, Frames(0x300, 13)),
         1,
         {Join(Join({"clear -1:"}, TraceRows(0, 0x700, 13)), TraceRows(13, 0x300, 7)), true, 0, 0,
          "20/6 shown"}},
        {"buffered middle part with every slot full: all dropped",
         {kThreeObserved, 0, 20},
         OnlineBufferBuilder().Trace(kBuffered, 0, Frames(0x300, 4)),
         1,
         {{}, false, 0, 20, "20/4"}},
        {"buffered, both flags, no records: the trace list is emptied",
         {kThreeObserved, 0, 4},
         OnlineBufferBuilder().Trace(kBuffered, kFirst | kLast, {}),
         1,
         {{"clear -1:"}, true, 0, 0, "0/0 shown"}},
        {"buffered, both flags, count over the limit: the flags still act",
         {kThreeObserved, 0, 4},
         OnlineBufferBuilder().Trace(kBuffered, kFirst | kLast, {}, 14),
         1,
         {{"clear -1:"}, true, 0, 0, "0/0 shown"}},
        {"all four blocks, in reading order",
         {kThreeObserved, 0x0500, 0},
         OnlineBufferBuilder()
             .LastFrame(0x0501, kLastFrame)
             .ObservedUpdates(1, {MakeTestUpdate(1, 0x01, 30, 0x11)})
             .ObservedUpdates(2, {})
             .Trace(kDirect, 0, Frames(0x600, 1)),
         4,
         {{LastFrameRow("last+ 3:"), "update 1: 0=00:00:00.003 2=STD 4=11  ",
           TraceRow(2, 0x600, 0)},
          true,
          0x0501,
          0,
          ""}},
        {"direct trace into a trace list one row short of full: no trim",
         {{3, false, 99999}, 0, 0},
         OnlineBufferBuilder().Trace(kDirect, 0, Frames(0x600, 1)),
         1,
         {{TraceRow(99999, 0x600, 0)}, true, 0, 0, ""}},
        {"direct trace past the bound: as many of the oldest rows go first as pass it",
         {{3, false, 99998}, 0, 0},
         OnlineBufferBuilder().Trace(kDirect, 0, Frames(0x600, 4)),
         1,
         {Join({"trim 2:"}, TraceRows(99996, 0x600, 4)), true, 0, 0, ""}},
        {"direct trace into a full trace list: it stays at 100,000 rows",
         {{3, false, 100000}, 0, 0},
         OnlineBufferBuilder().Trace(kDirect, 0, Frames(0x600, 13)),
         1,
         {Join({"trim 13:"}, TraceRows(99987, 0x600, 13)), true, 0, 0, ""}},
        {"direct trace without records into a full trace list: nothing goes",
         {{3, false, 100000}, 0, 0},
         OnlineBufferBuilder().Trace(kDirect, 0, {}),
         1,
         {{}, false, 0, 0, ""}},
        {"buffered last part into a full trace list: replaced, no trim",
         {{3, false, 100000}, 0, 2},
         OnlineBufferBuilder().Trace(kBuffered, kLast, {}),
         1,
         {Join({"clear -1:"}, {TraceRow(0, 0x700, 0), TraceRow(1, 0x701, 1)}), true, 0, 0,
          "2/0 shown"}},
        {"no block: nothing",
         {kThreeObserved, 0x0500, 2},
         OnlineBufferBuilder().LastFrame(0x0501, kLastFrame),
         0,
         {{}, false, 0x0500, 2, ""}},
    };
    // SCOPED_TRACE tags each failure with the case name, since all cases share one test.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        uint16_t lastFrameCounter = c.before.lastFrameCounter;
        // Slots past bufferedFrames stay zeroed; the planner only uses the first traceCount.
        FrameRecord traceBuffer[kTraceBufferSlots] = {};
        std::vector<FrameRecord> buffered = Frames(0x700, c.before.bufferedFrames);
        std::copy(buffered.begin(), buffered.end(), traceBuffer);
        int traceCount = c.before.bufferedFrames;
        const std::vector<uint8_t>& bytes = c.buffer.Bytes();
        // The data comes from the reader, so each case also exercises reading; a count of 0 reads
        // no block.
        OnlineData data = ReadOnlineData(bytes.data(), bytes.size(), c.blockCount);

        // The state is a temporary of references to these locals, so the checks below see what the
        // planner wrote through it.
        OnlineViewPlan plan = PlanOnlineView(
            data, c.before.lists, OnlineViewState{lastFrameCounter, traceBuffer, traceCount});

        std::vector<std::string> edits;
        for (const RowEdit& edit : plan.edits)
            edits.push_back(Describe(edit));
        EXPECT_EQ(edits, c.expected.edits);
        EXPECT_EQ(plan.traceChanges, c.expected.traceChanges);
        EXPECT_EQ(lastFrameCounter, c.expected.lastFrameCounter);
        EXPECT_EQ(traceCount, c.expected.traceCount);
        EXPECT_EQ(DescribeFill(plan.buffered), c.expected.fill);
    }
}

// get_if yields null for any other alternative, so an update or an empty source never matches.
bool SameFrame(const RowSource& source, const FrameRecord& record) {
    const auto* frame = std::get_if<FrameRecord>(&source);
    return frame && std::memcmp(frame->bytes, record.bytes, sizeof record.bytes) == 0;
}

// The edits carry their records, and keep them once the slots of the buffered
// trace are reused.
TEST(OnlineViewTest, EditsKeepACopyOfTheirRecords) {
    uint16_t lastFrameCounter = 0;
    FrameRecord traceBuffer[kTraceBufferSlots] = {};
    int traceCount = 0;
    OnlineViewState state{lastFrameCounter, traceBuffer, traceCount};
    const ObservedUpdateRecord update = MakeTestUpdate(1, 0x02, 40, 0x33);
    const std::vector<FrameRecord> frames = Frames(0x200, 2);
    OnlineBufferBuilder buffer = OnlineBufferBuilder()
                                     .LastFrame(1, kLastFrame)
                                     .ObservedUpdates(1, {update})
                                     .Trace(kBuffered, kFirst | kLast, frames);
    OnlineData data = ReadOnlineData(buffer.Bytes().data(), buffer.Bytes().size(), 3);

    OnlineViewPlan plan = PlanOnlineView(data, kThreeObserved, state);
    // Every slot is overwritten after planning. If the trace edits shared storage with the slots
    // instead of holding copies, they would now compare equal to frame 0x7FF.
    std::fill(std::begin(traceBuffer), std::end(traceBuffer), MakeTestFrame(0x7FF, 0x08, 99));

    // Five edits: the appended Last Frame row 3, the update of row 1, the clear, then the two
    // trace rows. A buffered block with both flags shows its records in the same fetch.
    ASSERT_EQ(plan.edits.size(), 5u);
    EXPECT_TRUE(SameFrame(plan.edits[0].source, kLastFrame));
    const auto* updateSource = std::get_if<ObservedUpdateRecord>(&plan.edits[1].source);
    ASSERT_NE(updateSource, nullptr);
    EXPECT_EQ(std::memcmp(updateSource->bytes, update.bytes, sizeof update.bytes), 0);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(plan.edits[2].source)); // the clear
    EXPECT_TRUE(SameFrame(plan.edits[3].source, frames[0]));
    EXPECT_TRUE(SameFrame(plan.edits[4].source, frames[1]));
}

// A buffered trace spread over fetches lives in the caller's state between them.
TEST(OnlineViewTest, BufferedTraceOverTwoFetches) {
    uint16_t lastFrameCounter = 0;
    FrameRecord traceBuffer[kTraceBufferSlots] = {};
    int traceCount = 0;
    OnlineViewState state{lastFrameCounter, traceBuffer, traceCount};
    // 13 frames 0x200 to 0x20C, then 5 more 0x20D to 0x211: 18 in all, within the 20 slots, so
    // none are dropped.
    OnlineBufferBuilder first = OnlineBufferBuilder().Trace(kBuffered, kFirst, Frames(0x200, 13));
    OnlineBufferBuilder last = OnlineBufferBuilder().Trace(kBuffered, kLast, Frames(0x20D, 5));

    OnlineViewPlan plan = PlanOnlineView(
        ReadOnlineData(first.Bytes().data(), first.Bytes().size(), 1), kThreeObserved, state);
    // A first part alone changes no row; its frames wait in the caller's slots between the two
    // plans.
    EXPECT_TRUE(plan.edits.empty());
    EXPECT_EQ(traceCount, 13);
    // The second plan uses the same state object, so it continues from the 13 slots filled.
    plan = PlanOnlineView(ReadOnlineData(last.Bytes().data(), last.Bytes().size(), 1),
                          kThreeObserved, state);

    std::vector<std::string> identifiers;
    for (const RowEdit& edit : plan.edits)
        if (edit.kind == RowEditKind::AppendTraceRow)
            identifiers.push_back(edit.cells[1].text); // the identifier column's
    std::vector<std::string> expected;
    // 0x212 is excluded, giving the 18 identifiers 0x200 to 0x211 in order.
    for (uint32_t id = 0x200; id < 0x212; ++id) {
        char text[8];
        std::snprintf(text, sizeof text, "%03X", id);
        expected.push_back(text);
    }
    EXPECT_EQ(identifiers, expected);
    // Showing the sequence empties the slots for the next buffered trace.
    EXPECT_EQ(traceCount, 0);
}

// ListOf returns Trace for any kind its switch does not name, so each kind needs a row here for
// the test to catch a wrong list.
TEST(OnlineViewTest, EachEditKindBelongsToOneList) {
    const struct {
        RowEditKind kind;
        ViewList list;
    } kCases[] = {
        {RowEditKind::ClearTrace, ViewList::Trace},
        {RowEditKind::TrimTrace, ViewList::Trace},
        {RowEditKind::AppendTraceRow, ViewList::Trace},
        {RowEditKind::WriteLastFrame, ViewList::Observed},
        {RowEditKind::UpdateObserved, ViewList::Observed},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ListOf(c.kind), c.list) << static_cast<int>(c.kind);
}

} // namespace
