// The typical run against the virtual vehicle (typical/ZARNAPI.ini): polling
// fills the observed rows and the Last Frame row and keeps them changing; the
// periodic request's buffered sequence fills the trace; a frame sent is
// appended to it; then back to the start and "Close".
#include <gtest/gtest.h>

#include "tests/process/FrameText.h"
#include "tests/support/DemoWalk.h"
#include "ui/resource.h"

namespace {

TEST(TypicalRunTest, PollingThePeriodicRequestAndASentFrame) {
    DemoWalk demo;
    ASSERT_TRUE(demo.Start(ProgramFolder() + "typical\\")) << demo.Failure();
    ASSERT_TRUE(demo.WalkToPolling()) << demo.Failure();
    EXPECT_EQ(WindowText(GetDlgItem(demo.Dialog(), IDC_BTN_TIMER)), "Stop  Timer");

    ASSERT_TRUE(demo.AwaitObservedRowsAndLastFrame(kStartUpObserved)) << demo.Failure();
    const std::vector<ShownRow> first = demo.Rows(IDC_LIST_OBSERVED);
    // The observed rows keep the direction the parse gave them and show data.
    for (size_t row = 0; row < kStartUpObserved.size(); ++row) {
        EXPECT_EQ(first[row].direction, "Rx") << first[row].id;
        EXPECT_NE(first[row].data, "") << first[row].id;
    }
    // The poll goes on: 10A, sent every 10 ms, shows a later time.
    auto later = [&] {
        const std::vector<ShownRow> now = demo.Rows(IDC_LIST_OBSERVED);
        return !now.empty() && now[0].time > first[0].time;
    };
    EXPECT_TRUE(demo.Await("the 10A row to show a later frame", later)) << demo.Failure();
    EXPECT_TRUE(demo.Rows(IDC_LIST_TRACE).empty()) << "nothing sent, no request: no trace";

    // The request and the answers of the two configured units, one per fault
    // code and a closing frame each, replace the trace as one sequence.
    const std::vector<FrameText> kSequence = {
        {"101", "Tx", "FE  A9  81  00  00  00  12  "}, {"7E8", "Rx", "81  01  01  00  2F  "},
        {"7E8", "Rx", "81  12  34  00  2F  "},         {"7E8", "Rx", "81  00  00  00  FF  "},
        {"7E9", "Rx", "81  00  00  00  FF  "},
    };
    ASSERT_TRUE(demo.Click({IDC_CHECK_PERIODIC})) << demo.Failure();
    auto sequenceShown = [&] { return FramesOf(demo.Rows(IDC_LIST_TRACE)) == kSequence; };
    ASSERT_TRUE(demo.Await("the periodic request's sequence in the trace", sequenceShown))
        << demo.Failure();

    // A sequence just came: the next is 2 s away, time enough to see the
    // frame sent appended after it.
    std::vector<FrameText> withSent = kSequence;
    withSent.push_back({"123", "Tx", "AA  55  AA  55  "});
    ASSERT_TRUE(demo.Click({IDC_BTN_SEND})) << demo.Failure();
    auto sentShown = [&] { return FramesOf(demo.Rows(IDC_LIST_TRACE)) == withSent; };
    EXPECT_TRUE(demo.Await("the frame sent after the sequence", sentShown)) << demo.Failure();

    ASSERT_TRUE(demo.WalkBackToStart()) << demo.Failure();
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(demo.Dialog(), IDC_BTN_INIT)));
    EXPECT_TRUE(demo.Close()) << demo.Failure();
}

} // namespace
