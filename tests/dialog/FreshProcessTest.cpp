// What holds only for the first fetch of a process: the last frame counter
// shown so far starts at 0 and nothing resets it. CTest runs this suite in a
// process of its own.
#include "tests/dialog/DialogTestSupport.h"

namespace {

using FreshProcessTest = DemoDialogTest;

TEST_F(FreshProcessTest, LastFrameWithCounterZeroShowsNothingAfterStart) {
    GoOnline();
    Fetch(OnlineBufferBuilder().LastFrame(0, MakeTestFrame(0x10A, 0x01, 10)), 1);
    EXPECT_EQ(ListRows(IDC_LIST_OBSERVED).size(), 3u);
    Fetch(OnlineBufferBuilder().LastFrame(5, MakeTestFrame(0x10A, 0x01, 10)), 1);
    EXPECT_EQ(ListRows(IDC_LIST_OBSERVED).size(), 4u);
}

} // namespace
