// What a user of the package gets: this program is put into the folder where
// the ZIP was unpacked, beside "ZarnAPI Demo.exe", the simulated ZARNAPI.dll
// and its ZARNAPI.ini. It starts the demo from there and walks it online as a
// user would, then checks that the polled lists fill.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tools/remote/DemoRemote.h"
#include "ui/resource.h"

namespace {

// Generous: only a broken program waits this long.
constexpr DWORD kPatienceMs = 30000;

std::string OwnFolder() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

TEST(PackageSmokeTest, TheUnpackedProgramGoesOnlineAndItsListsFill) {
    ASSERT_NE(GetFileAttributesA((OwnFolder() + "ZARNAPI.ini").c_str()), INVALID_FILE_ATTRIBUTES);
    DemoProcess demo;
    ASSERT_TRUE(demo.Start(OwnFolder() + "ZarnAPI Demo.exe"));
    HWND dialog = demo.WaitForDialog("ZarnAPI Demo", kPatienceMs);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(GetDlgItem(dialog, IDC_BTN_INIT), nullptr) << WindowText(GetDlgItem(dialog, 0xFFFF));
    for (int id : {IDC_BTN_INIT, IDC_BTN_OPEN, IDC_BTN_DOWNLOAD, IDC_BTN_ONLINE, IDC_BTN_TIMER,
                   IDC_BTN_SEND, IDC_CHECK_PERIODIC})
        ASSERT_TRUE(ClickControl(dialog, id)) << id;
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_BTN_TIMER)), "Stop  Timer");
    // The three observed rows and the Last Frame row below them; in the trace
    // the frame just sent, then a periodic request with the control units'
    // answers.
    EXPECT_TRUE(
        WaitUntil([&] { return ListRowCount(dialog, IDC_LIST_OBSERVED) == 4; }, kPatienceMs));
    EXPECT_TRUE(WaitUntil([&] { return ListRowCount(dialog, IDC_LIST_TRACE) >= 2; }, kPatienceMs));
    PostMessageA(dialog, WM_COMMAND, IDOK, 0); // "Close"
    EXPECT_EQ(demo.WaitForExit(kPatienceMs), 0);
}

} // namespace
