// The real "ZarnAPI Demo.exe" as a process: it says which part of its library
// is missing and ends cleanly, and with the simulated library it walks to
// online and shows what the virtual bus carries. Copies of the program sit in
// nodll/ (no library), partial/ (a library without ZARNDLL_Open) and withsim/
// (the simulated ZARNAPI.dll) below this test's folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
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

TEST(DemoProcessTest, MissingLibraryIsNamedAndTheProgramEndsCleanly) {
    struct Case {
        const char* folder;
        std::string message;
    };
    const Case kCases[] = {
        {"nodll", "The interface library " + OwnFolder() + "nodll\\ZARNAPI.dll is missing."},
        {"partial", "The interface library " + OwnFolder() +
                        "partial\\ZARNAPI.dll has no function ZARNDLL_Open (ordinal 89)."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.folder);
        DemoProcess demo;
        ASSERT_TRUE(demo.Start(OwnFolder() + c.folder + "\\ZarnAPI Demo.exe"));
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
    ASSERT_TRUE(demo.Start(OwnFolder() + "withsim\\ZarnAPI Demo.exe"));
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

// The message box at start-up: application title, the OK button alone and no
// icon. A window of the process showing the static text 0xFFFF is a message
// box, the main dialog has none.
TEST(DemoProcessTest, LogFileThatCannotBeOpenedIsSaidAndTheProgramRunsOn) {
    std::string path = OwnFolder() + "no such folder\\frames.log";
    DemoProcess demo;
    ASSERT_TRUE(demo.Start(OwnFolder() + "withsim\\ZarnAPI Demo.exe", "/log \"" + path + "\""));
    HWND box = demo.WaitForDialog("ZarnAPI Demo", kPatienceMs);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowText(GetDlgItem(box, 0xFFFF)),
              "The log file \"" + path +
                  "\" could not be opened.\nThe program runs without a log.");
    EXPECT_EQ(GetDlgItem(box, IDC_BTN_INIT), nullptr);
    EXPECT_NE(GetDlgItem(box, IDOK), nullptr);
    EXPECT_EQ(GetDlgItem(box, IDCANCEL), nullptr);
    HWND icon = GetDlgItem(box, 0x0014); // the message box's icon static
    EXPECT_TRUE(icon == nullptr || !IsWindowVisible(icon));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            dialog = demo.WaitForDialog("ZarnAPI Demo", 0);
            return dialog != nullptr && GetDlgItem(dialog, IDC_BTN_INIT) != nullptr;
        },
        kPatienceMs));
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(demo.WaitForExit(kPatienceMs), 0);
}

TEST(DemoProcessTest, LogOptionWritesTheFramesShownAsCandumpLines) {
    std::string path = OwnFolder() + "withsim\\frames shown.log";
    DeleteFileA(path.c_str());
    DemoProcess demo;
    ASSERT_TRUE(demo.Start(OwnFolder() + "withsim\\ZarnAPI Demo.exe", "/log \"" + path + "\""));
    HWND dialog = demo.WaitForDialog("ZarnAPI Demo", kPatienceMs);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(GetDlgItem(dialog, IDC_BTN_INIT), nullptr);
    for (int id : {IDC_BTN_INIT, IDC_BTN_OPEN, IDC_BTN_DOWNLOAD, IDC_BTN_ONLINE, IDC_BTN_TIMER,
                   IDC_BTN_SEND})
        ASSERT_TRUE(ClickControl(dialog, id)) << id;
    EXPECT_TRUE(
        WaitUntil([&] { return ListRowCount(dialog, IDC_LIST_OBSERVED) == 4; }, kPatienceMs));
    EXPECT_TRUE(WaitUntil([&] { return ListRowCount(dialog, IDC_LIST_TRACE) >= 1; }, kPatienceMs));
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_EQ(demo.WaitForExit(kPatienceMs), 0);

    // The virtual nodes' frames reach the observed rows 10A, 200 and 300.
    std::ifstream file(path);
    std::string line;
    int lines = 0, observed10A = 0;
    const std::regex kCandumpLine(
        R"(\(\d{10}\.\d{6}\) zarn0 ([0-9A-F]{3}|[0-9A-F]{8})#([0-9A-F]{2}){0,8})");
    while (std::getline(file, line)) {
        ++lines;
        EXPECT_TRUE(std::regex_match(line, kCandumpLine)) << line;
        observed10A += line.find(" zarn0 10A#") != std::string::npos;
    }
    EXPECT_GT(lines, 0);
    EXPECT_GT(observed10A, 0);
}

} // namespace
