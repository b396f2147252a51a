// The real "ZarnAPI Demo.exe" as a process: it says which part of its library
// is missing and ends cleanly, and with the simulated library it walks to
// online and shows what the virtual bus carries. Copies of the program sit in
// nodll/ (no library), partial/ (a library without ZARNDLL_Open) and withsim/
// (the simulated ZARNAPI.dll) below this test's folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tools/remote/DemoRemote.h"
#include "ui/resource.h"

namespace {

// Generous: only a broken program waits this long.
constexpr DWORD kPatienceMs = 30000;

TEST(DemoProcessTest, MissingLibraryIsNamedAndTheProgramEndsCleanly) {
    struct Case {
        const char* folder;
        std::string message;
    };
    const Case kCases[] = {
        {"nodll", "The interface library " + ProgramFolder() + "nodll\\ZARNAPI.dll is missing."},
        {"partial", "The interface library " + ProgramFolder() +
                        "partial\\ZARNAPI.dll has no function ZARNDLL_Open (ordinal 89)."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.folder);
        DemoProcess demo;
        ASSERT_TRUE(demo.Start(ProgramFolder() + c.folder + "\\ZarnAPI Demo.exe"));
        HWND box = demo.WaitForDialog("ZarnAPI Demo", kPatienceMs);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(WindowText(GetDlgItem(box, 0xFFFF)), c.message);
        // No main dialog behind it.
        EXPECT_EQ(GetDlgItem(box, IDC_BTN_INIT), nullptr);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(demo.WaitForExit(kPatienceMs), 0);
    }
}

TEST(DemoProcessTest, WalksToOnlineWithTheSimulatedLibrary) {
    DemoProcess demo;
    ASSERT_TRUE(demo.Start(ProgramFolder() + "withsim\\ZarnAPI Demo.exe"));
    HWND dialog = demo.WaitForDialog("ZarnAPI Demo", kPatienceMs);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(GetDlgItem(dialog, IDC_BTN_INIT), nullptr);
    for (int id : {IDC_BTN_INIT, IDC_BTN_OPEN, IDC_BTN_DOWNLOAD, IDC_BTN_ONLINE, IDC_BTN_TIMER,
                   IDC_BTN_SEND})
        ASSERT_TRUE(ClickControl(dialog, id)) << id;
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_BTN_TIMER)), "Stop  Timer");
    // The poll brings the Last Frame row below the three observed rows, and
    // the frame just sent into the trace.
    EXPECT_TRUE(
        WaitUntil([&] { return ListRowCount(dialog, IDC_LIST_OBSERVED) == 4; }, kPatienceMs));
    EXPECT_TRUE(WaitUntil([&] { return ListRowCount(dialog, IDC_LIST_TRACE) >= 1; }, kPatienceMs));
    PostMessageA(dialog, WM_COMMAND, IDOK, 0); // "Close"
    EXPECT_EQ(demo.WaitForExit(kPatienceMs), 0);
}

} // namespace
