#include "log/FetchLog.h"

#include "monitor/OnlineBufferBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

RowEdit LastFrameEdit(const FrameRecord& frame) {
    return {RowEditKind::WriteLastFrame, 3, false, {}, frame};
}
RowEdit TraceEdit(const FrameRecord& frame) {
    return {RowEditKind::AppendTraceRow, 0, true, {}, frame};
}
RowEdit UpdateEdit(const ObservedUpdateRecord& update) {
    return {RowEditKind::UpdateObserved, RowIndexOf(update), false, {}, update};
}

// The observed rows 10A, 200, 10A (a row may name an identifier twice), and
// the Last Frame row.
uint32_t RowIdentifier(int row) {
    const uint32_t kRows[] = {0x10A, 0x200, 0x10A, kLastFrameMarker};
    return kRows[row];
}

// The PC's clock of the tests: 14 November 2023, 22:13:20 UTC, and how often
// it was asked.
constexpr uint64_t kNowNs = 1'700'000'000'000'000'000;
struct FakeClock {
    int asked = 0;
    uint64_t nowNs = kNowNs;
    std::function<uint64_t()> Function() {
        return [this] {
            ++asked;
            return nowNs;
        };
    }
};

// The lines of one fetch with nothing written before.
FetchLog LogOfOneFetch(const std::vector<RowEdit>& edits) {
    LogMemory memory;
    FakeClock clock;
    return LogOfFetch(edits, RowIdentifier, memory, clock.Function());
}

// "ID#DATA@stamp" per line, joined by spaces.
std::string Lines(const FetchLog& log) {
    std::string text;
    for (const LoggedFrame& logged : log.frames) {
        std::string line;
        AppendLogLine(line, logged, "");
        line.pop_back();
        text += (text.empty() ? "" : " ") + line.substr(line.rfind(' ') + 1) + '@' +
                std::to_string(logged.timeStamp);
    }
    return text;
}

// A trace frame of 300 with one data byte.
FrameRecord TraceFrame300(uint32_t timeStamp, uint8_t data) {
    return MakeTestFrame(0x300, 0x01, timeStamp, false, data);
}

// Standard frames of one data byte; the update's byte is its seed.
const FrameRecord k10AAt5 = MakeTestFrame(0x10A, 0x01, 5, false, 0x21);
const ObservedUpdateRecord kRow0At5 = MakeTestUpdate(0, 0x01, 5, 0x21);
const ObservedUpdateRecord kRow2At5 = MakeTestUpdate(2, 0x01, 5, 0x21);
const ObservedUpdateRecord kRow0At4 = MakeTestUpdate(0, 0x01, 4, 0x21);
const ObservedUpdateRecord kRow1At3 = MakeTestUpdate(1, 0x01, 3, 0x22);
const ObservedUpdateRecord kRow1Extended = MakeTestUpdate(1, 0x81, 2, 0x22);
const FrameRecord k300At1 = MakeTestFrame(0x300, 0x01, 1, false, 0x30);
const FrameRecord k300At7 = MakeTestFrame(0x300, 0x01, 7, false, 0x30);

TEST(FetchLogTest, EachFrameOnceInTimeOrder) {
    struct Case {
        const char* name;
        std::vector<RowEdit> edits;
        const char* lines;
        size_t leftOut; // extended updates
    };
    const Case kCases[] = {
        {"Last Frame and the same frame as its row's update: one line",
         {LastFrameEdit(k10AAt5), UpdateEdit(kRow0At5)},
         "10A#21@5",
         0},
        {"two rows of one identifier updated by one frame: one line",
         {UpdateEdit(kRow0At5), UpdateEdit(kRow2At5)},
         "10A#21@5",
         0},
        {"the Last Frame also in the trace: one line, the trace's",
         {LastFrameEdit(k10AAt5), TraceEdit(k300At1), TraceEdit(k10AAt5)},
         "300#30@1 10A#21@5",
         0},
        {"an update at another time is another frame",
         {LastFrameEdit(k10AAt5), UpdateEdit(kRow0At4)},
         "10A#21@4 10A#21@5",
         0},
        {"out of time order as shown: written in time order",
         {LastFrameEdit(k10AAt5), UpdateEdit(kRow1At3), TraceEdit(k300At7), TraceEdit(k300At1)},
         "300#30@1 200#22@3 10A#21@5 300#30@7",
         0},
        {"equal time stamps keep the order shown",
         {TraceEdit(MakeTestFrame(0x300, 0x01, 5, false, 0x30)), LastFrameEdit(k10AAt5),
          UpdateEdit(kRow1At3)},
         "200#22@3 300#30@5 10A#21@5",
         0},
        {"two trace frames alike are two frames of the bus",
         {TraceEdit(k300At1), TraceEdit(k300At1)},
         "300#30@1 300#30@1",
         0},
        {"an extended update is left out and counted",
         {UpdateEdit(kRow1Extended), UpdateEdit(kRow1At3), UpdateEdit(kRow1Extended)},
         "200#22@3",
         2},
        {"a trace cleared for a buffered trace logs only its frames",
         {{RowEditKind::ClearTrace, -1, false, {}, {}}, TraceEdit(k300At1)},
         "300#30@1",
         0},
        {"stamps across the wrap of the count: the wrapped one is the later",
         {TraceEdit(TraceFrame300(2, 0x30)), TraceEdit(TraceFrame300(0xFFFFFFFE, 0x31))},
         "300#31@4294967294 300#30@2",
         0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FetchLog log = LogOfOneFetch(c.edits);
        EXPECT_EQ(Lines(log), c.lines);
        EXPECT_EQ(log.extendedUpdatesLeftOut, c.leftOut);
        EXPECT_EQ(log.lastFrameRowUpdatesLeftOut, 0u);
    }
}

// More lines than an unstable sort keeps in order by chance (std::sort sorts
// up to 16 by insertion, which is stable): twenty trace frames of one stamp,
// a later one before them and an earlier one after them.
TEST(FetchLogTest, EqualTimesKeepTheOrderShownInALongFetch) {
    std::vector<RowEdit> edits = {TraceEdit(TraceFrame300(9, 0xFF))};
    std::string expected = "300#00@3";
    for (uint8_t data = 0x10; data < 0x10 + 20; ++data) {
        edits.push_back(TraceEdit(TraceFrame300(5, data)));
        char line[16];
        std::snprintf(line, sizeof line, " 300#%02X@5", data);
        expected += line;
    }
    expected += " 300#FF@9";
    edits.push_back(TraceEdit(TraceFrame300(3, 0x00)));
    EXPECT_EQ(Lines(LogOfOneFetch(edits)), expected);
}

// The Last Frame row's own row index in an update names no identifier: the
// update is left out and counted, not written under 7FF.
TEST(FetchLogTest, AnUpdateOfTheLastFrameRowIsLeftOutAndCounted) {
    const ObservedUpdateRecord kRow3 = MakeTestUpdate(3, 0x01, 6, 0x23);
    FetchLog log = LogOfOneFetch({UpdateEdit(kRow3), UpdateEdit(kRow1At3), UpdateEdit(kRow3)});
    EXPECT_EQ(Lines(log), "200#22@3");
    EXPECT_EQ(log.lastFrameRowUpdatesLeftOut, 2u);
    EXPECT_EQ(log.extendedUpdatesLeftOut, 0u);
}

// Fetches one after another in one Go Online: a frame written by an earlier
// fetch is not written again, however it is shown; frames at other times are.
TEST(FetchLogTest, EachFrameOnceAcrossFetches) {
    struct Case {
        const char* name;
        std::vector<std::vector<RowEdit>> fetches;
        std::vector<const char*> lines; // per fetch
    };
    const Case kCases[] = {
        {"the Last Frame again in a later fetch's trace",
         {{LastFrameEdit(k10AAt5)}, {TraceEdit(k300At1), TraceEdit(k10AAt5), TraceEdit(k300At7)}},
         {"10A#21@5", "300#30@1 300#30@7"}},
        {"an observed update again as a later Last Frame",
         {{UpdateEdit(kRow0At5)}, {LastFrameEdit(k10AAt5)}},
         {"10A#21@5", ""}},
        {"a buffered trace's frames again in the next buffered trace",
         {{TraceEdit(k300At1), TraceEdit(k300At7)},
          {{RowEditKind::ClearTrace, -1, false, {}, {}},
           TraceEdit(k300At1),
           TraceEdit(k300At7),
           TraceEdit(k10AAt5)}},
         {"300#30@1 300#30@7", "10A#21@5"}},
        {"the same frame at another time is another frame",
         {{LastFrameEdit(k10AAt5)}, {UpdateEdit(kRow0At4)}},
         {"10A#21@5", "10A#21@4"}},
        {"two alike written, three alike shown: one more",
         {{TraceEdit(k300At1), TraceEdit(k300At1)},
          {TraceEdit(k300At1), TraceEdit(k300At1), TraceEdit(k300At1)}},
         {"300#30@1 300#30@1", "300#30@1"}},
        {"one written, two alike shown in the trace: the second",
         {{LastFrameEdit(k300At1)}, {TraceEdit(k300At1), TraceEdit(k300At1)}},
         {"300#30@1", "300#30@1"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LogMemory memory;
        FakeClock clock;
        ASSERT_EQ(c.fetches.size(), c.lines.size());
        for (size_t i = 0; i < c.fetches.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(Lines(LogOfFetch(c.fetches[i], RowIdentifier, memory, clock.Function())),
                      c.lines[i]);
        }
    }
}

// Written frames are remembered for 10 s of the bus, and until the next Go
// Online.
TEST(FetchLogTest, WrittenFramesAreForgottenAfterTenSecondsAndAtGoOnline) {
    LogMemory memory;
    FakeClock clock;
    auto lines = [&](const std::vector<RowEdit>& edits) {
        return Lines(LogOfFetch(edits, RowIdentifier, memory, clock.Function()));
    };
    const FrameRecord k300At100001 = TraceFrame300(100001, 0x30); // 10 s after 1
    const FrameRecord k300At100002 = TraceFrame300(100002, 0x30);
    EXPECT_EQ(lines({TraceEdit(k300At1)}), "300#30@1");
    EXPECT_EQ(lines({TraceEdit(k300At100001)}), "300#30@100001");
    EXPECT_EQ(lines({TraceEdit(k300At1)}), ""); // 10 s before the newest: still known
    EXPECT_EQ(lines({TraceEdit(k300At100002)}), "300#30@100002");
    EXPECT_EQ(memory.written.Remembered(), 2u);
    memory.Forget();
    EXPECT_EQ(lines({TraceEdit(k300At100002)}), "300#30@100002");
}

// The clock is tied once per Go Online, at the first fetch with a frame to
// write, to its newest frame; later frames keep the interface's spacing, round
// the count as often as the PC's clock says it went round since.
TEST(FetchLogTest, TimesAreTheStampsTiedToThePcClockAtTheFirstFetchWithAFrame) {
    LogMemory memory;
    FakeClock clock;
    auto times = [&](const std::vector<RowEdit>& edits) {
        std::vector<uint64_t> ns;
        for (const LoggedFrame& logged :
             LogOfFetch(edits, RowIdentifier, memory, clock.Function()).frames)
            ns.push_back(logged.timeNs);
        return ns;
    };
    constexpr uint64_t kUs = 1'000;
    constexpr uint64_t kMs = 1'000'000;
    // A fetch with nothing to write ties nothing.
    EXPECT_EQ(times({UpdateEdit(kRow1Extended)}), std::vector<uint64_t>{});
    EXPECT_EQ(clock.asked, 0);
    // The newest frame (stamp 7) is now; the others as far before it as their stamps say.
    EXPECT_EQ(times({TraceEdit(k300At1), TraceEdit(k300At7), UpdateEdit(kRow1At3)}),
              (std::vector<uint64_t>{kNowNs - 600 * kUs, kNowNs - 400 * kUs, kNowNs}));
    // The PC's clock goes on, but the interface's spacing counts: 1 s after stamp 7.
    clock.nowNs += 5000 * kMs;
    EXPECT_EQ(times({TraceEdit(TraceFrame300(7 + 10000, 0x31))}),
              std::vector<uint64_t>{kNowNs + 1000 * kMs});
    EXPECT_EQ(clock.asked, 2);
    // 60 hours without a frame, more than half the count's turn: a frame 60 h
    // after the last one is 60 h later, not 4.97 days earlier.
    constexpr uint64_t k60Hours = 60ULL * 3600 * 1000 * kMs;
    clock.nowNs += k60Hours;
    EXPECT_EQ(times({TraceEdit(
                  TraceFrame300(static_cast<uint32_t>(7 + 10000 + k60Hours / 100'000), 0x32))}),
              std::vector<uint64_t>{kNowNs + 1000 * kMs + k60Hours});
    EXPECT_EQ(clock.asked, 3);
    // After Go Online the count may start again: tied anew.
    memory.Forget();
    EXPECT_EQ(times({TraceEdit(k300At1)}), std::vector<uint64_t>{kNowNs + 5000 * kMs + k60Hours});
    EXPECT_EQ(clock.asked, 4);
}

} // namespace
