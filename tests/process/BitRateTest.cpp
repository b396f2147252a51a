// A bus at 250 kbit/s (bitrate/ZARNAPI.ini): the demo at its default 500000
// hears nothing and cannot send; at 250000 it hears the bus and its frame.
#include <gtest/gtest.h>

#include "tests/process/FrameText.h"
#include "tests/support/DemoWalk.h"
#include "ui/resource.h"

namespace {

// Position of 250000 in the bit-rate list.
constexpr int kItem250000 = 12;

TEST(BitRateTest, AWrongBitRateStaysSilentTheRightOneIsHeard) {
    DemoWalk demo;
    ASSERT_TRUE(demo.Start(ProgramFolder() + "bitrate\\")) << demo.Failure();
    ASSERT_TRUE(demo.WalkToPolling()) << demo.Failure();
    ASSERT_TRUE(demo.Click({IDC_BTN_SEND})) << demo.Failure();
    // Half a second of bus time: some fifty frames of 10A at the right rate.
    // The click then fetches at once, whatever the poll did meanwhile.
    Sleep(500);
    ASSERT_TRUE(demo.Click({IDC_BTN_GETDATA})) << demo.Failure();
    const std::vector<ShownRow> silent = demo.Rows(IDC_LIST_OBSERVED);
    ASSERT_EQ(silent.size(), 3u) << "no Last Frame row:\n" << DescribeDialog(demo.Dialog());
    for (const ShownRow& row : silent)
        EXPECT_EQ(row.time, "") << row.id << " got a frame at the wrong bit rate";
    EXPECT_TRUE(demo.Rows(IDC_LIST_TRACE).empty()) << "a frame was sent at the wrong bit rate";

    ASSERT_TRUE(demo.Click({IDC_BTN_OFFLINE})) << demo.Failure();
    ASSERT_TRUE(SelectComboItem(demo.Dialog(), IDC_COMBO_BITRATE, kItem250000));
    ASSERT_EQ(WindowText(GetDlgItem(demo.Dialog(), IDC_COMBO_BITRATE)), "250000");
    // Polling stays switched on across going offline and online.
    ASSERT_TRUE(demo.Click({IDC_BTN_DOWNLOAD, IDC_BTN_ONLINE, IDC_BTN_SEND})) << demo.Failure();
    EXPECT_TRUE(demo.AwaitObservedRowsAndLastFrame(kStartUpObserved))
        << "at the right rate: " << demo.Failure();
    const std::vector<FrameText> kSent = {{"123", "Tx", "AA  55  AA  55  "}};
    auto sentShown = [&] { return FramesOf(demo.Rows(IDC_LIST_TRACE)) == kSent; };
    EXPECT_TRUE(demo.Await("the frame sent at the right rate", sentShown)) << demo.Failure();

    ASSERT_TRUE(demo.WalkBackToStart()) << demo.Failure();
    EXPECT_TRUE(demo.Close()) << demo.Failure();
}

} // namespace
