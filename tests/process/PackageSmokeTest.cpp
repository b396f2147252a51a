// What a user of the package gets: this program is put into the folder where
// the ZIP was unpacked, beside "ZarnAPI Demo.exe", the simulated ZARNAPI.dll
// and its ZARNAPI.ini. It starts the demo from there and walks it online as a
// user would, then checks that the polled lists fill.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/DemoWalk.h"
#include "ui/resource.h"

namespace {

TEST(PackageSmokeTest, TheUnpackedProgramGoesOnlineAndItsListsFill) {
    ASSERT_NE(GetFileAttributesA((ProgramFolder() + "ZARNAPI.ini").c_str()),
              INVALID_FILE_ATTRIBUTES);
    DemoWalk demo;
    ASSERT_TRUE(demo.Start(ProgramFolder())) << demo.Failure();
    ASSERT_TRUE(demo.WalkToPolling()) << demo.Failure();
    ASSERT_TRUE(demo.Click({IDC_BTN_SEND, IDC_CHECK_PERIODIC})) << demo.Failure();
    EXPECT_EQ(WindowText(GetDlgItem(demo.Dialog(), IDC_BTN_TIMER)), "Stop  Timer");
    // The three observed rows and the Last Frame row below them; in the trace
    // the frame just sent, then a periodic request with the control units'
    // answers.
    EXPECT_TRUE(demo.AwaitObservedRowsAndLastFrame(kStartUpObserved)) << demo.Failure();
    EXPECT_TRUE(demo.AwaitRows(IDC_LIST_TRACE, 2)) << demo.Failure();
    EXPECT_TRUE(demo.Close()) << demo.Failure();
}

} // namespace
