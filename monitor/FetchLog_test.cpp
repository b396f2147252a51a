#include "monitor/FetchLog.h"

#include "monitor/OnlineBufferBuilder.h"

#include <gtest/gtest.h>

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

// The observed rows 10A, 200, 10A (a row may name an identifier twice).
uint32_t RowIdentifier(int row) {
    const uint32_t kRows[] = {0x10A, 0x200, 0x10A};
    return kRows[row];
}

// "ID#DATA@stamp" per line, joined by spaces.
std::string Lines(const FetchLog& log) {
    std::string text;
    for (const LoggedFrame& logged : log.frames) {
        std::string line;
        AppendLogLine(line, logged, "");
        line.pop_back();
        text += (text.empty() ? "" : " ") + line.substr(line.rfind(' ') + 1) + '@' +
                std::to_string(logged.timeNs / 100000);
    }
    return text;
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
        size_t leftOut;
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
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FetchLog log = LogOfFetch(c.edits, RowIdentifier);
        EXPECT_EQ(Lines(log), c.lines);
        EXPECT_EQ(log.extendedUpdatesLeftOut, c.leftOut);
    }
}

} // namespace
