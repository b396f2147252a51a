// The real "ZarnAPI Demo.exe" as a process: it finds its library beside
// itself, else in the system folder, never along PATH; it says why a library
// cannot be used and ends cleanly; and with the simulated library it walks to
// online and shows what the virtual bus carries. Copies of the program sit in
// nodll/ (no library), partial/ (a library without ZARNDLL_Open), withsim/
// (the simulated ZARNAPI.dll), otherbuild/ (a ZARNAPI.dll of the other build) and needy/
// (a ZARNAPI.dll whose own dependency is missing) below this test's folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "simulator/config/ReplayLogLoader.h"
#include "simulator/library/TraceQueue.h"
#include "tests/support/DemoWalk.h"
#include "tests/support/SystemFolders.h"
#include "ui/resource.h"

namespace {

using zarn_test::OtherBitness;
using zarn_test::SystemFolder;

std::string SystemFolderLibrary() {
    return SystemFolder() + "\\ZARNAPI.dll";
}

// Starts the program in `folder` below this test's one and expects a message
// box with `message` in place of the main dialog; then the program ends.
void ExpectMessageAndCleanEnd(const std::string& folder, const std::string& message) {
    SCOPED_TRACE(folder);
    DemoProcess demo;
    ASSERT_TRUE(demo.Start(ProgramFolder() + folder + "\\ZarnAPI Demo.exe"));
    HWND box = demo.WaitForDialog("ZarnAPI Demo", kPatienceMs);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowText(GetDlgItem(box, 0xFFFF)), message);
    // No main dialog behind it.
    EXPECT_EQ(GetDlgItem(box, IDC_BTN_INIT), nullptr);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(demo.WaitForExit(kPatienceMs), 0);
}

// Starts the program in `folder` and expects its main dialog; then closes it.
void ExpectMainDialog(const std::string& folder) {
    SCOPED_TRACE(folder);
    DemoWalk demo;
    ASSERT_TRUE(demo.Start(ProgramFolder() + folder + "\\")) << demo.Failure();
    EXPECT_TRUE(demo.Close()) << demo.Failure();
}

// Tests that put a ZARNAPI.dll into the Wine prefix's system folder take it
// out again, and start without one whatever an earlier run left.
class SystemFolderTest : public ::testing::Test {
  protected:
    void SetUp() override { DeleteFileA(SystemFolderLibrary().c_str()); }
    void TearDown() override { DeleteFileA(SystemFolderLibrary().c_str()); }
    static void InstallInSystemFolder(const std::string& folder) {
        ASSERT_TRUE(CopyFileA((ProgramFolder() + folder + "\\ZARNAPI.dll").c_str(),
                              SystemFolderLibrary().c_str(), FALSE))
            << GetLastError();
    }
};

TEST_F(SystemFolderTest, ALibraryThatCannotBeUsedIsExplainedAndTheProgramEndsCleanly) {
    struct Case {
        const char* folder;
        std::string message;
    };
    const Case kCases[] = {
        {"nodll", "ZARNAPI.dll was found neither in the program's folder " + ProgramFolder() +
                      "nodll nor in the system folder " + SystemFolder() + "."},
        {"partial", "The interface library " + ProgramFolder() +
                        "partial\\ZARNAPI.dll has no function ZARNDLL_Open (ordinal 89)."},
        {"otherbuild", "ZARNAPI.dll in " + ProgramFolder() + "otherbuild is a " + OtherBitness() +
                           " library; use the " + OtherBitness() + " ZarnAPI Demo."},
        {"needy", "The interface library " + ProgramFolder() +
                      "needy\\ZARNAPI.dll was found, but a library it needs is missing."},
    };
    for (const Case& c : kCases)
        ExpectMessageAndCleanEnd(c.folder, c.message);
}

TEST_F(SystemFolderTest, TheLibraryInTheSystemFolderIsUsedWhenNoneIsBesideTheProgram) {
    InstallInSystemFolder("withsim");
    ExpectMainDialog("nodll");
}

TEST_F(SystemFolderTest, TheSystemFolderLibraryIsNamedByItsPath) {
    InstallInSystemFolder("partial");
    ExpectMessageAndCleanEnd("nodll", "The interface library " + SystemFolderLibrary() +
                                          " has no function ZARNDLL_Open (ordinal 89).");
}

TEST_F(SystemFolderTest, TheLibraryBesideTheProgramComesFirst) {
    InstallInSystemFolder("partial");
    ExpectMainDialog("withsim");
}

TEST_F(SystemFolderTest, PathIsNotSearched) {
    // The program inherits a PATH that leads to a good library.
    char saved[32767];
    DWORD length = GetEnvironmentVariableA("PATH", saved, sizeof saved);
    ASSERT_GT(length, 0u);
    ASSERT_LT(length, sizeof saved);
    std::string path = ProgramFolder() + "withsim;" + ProgramFolder() + ";" + saved;
    ASSERT_TRUE(SetEnvironmentVariableA("PATH", path.c_str()));
    ExpectMessageAndCleanEnd("nodll", "ZARNAPI.dll was found neither in the program's folder " +
                                          ProgramFolder() + "nodll nor in the system folder " +
                                          SystemFolder() + ".");
    SetEnvironmentVariableA("PATH", saved);
}

// Starts the program beside the simulated library with `arguments`, walks it
// online with polling, sends a frame and waits until the poll brings the Last
// Frame row below the three observed rows, and the frame sent into the trace.
void WalkOnlineAndPoll(DemoWalk& demo, const std::string& arguments) {
    ASSERT_TRUE(demo.Start(ProgramFolder() + "withsim\\", arguments)) << demo.Failure();
    ASSERT_TRUE(demo.WalkToPolling()) << demo.Failure();
    ASSERT_TRUE(demo.Click({IDC_BTN_SEND})) << demo.Failure();
    EXPECT_EQ(WindowText(GetDlgItem(demo.Dialog(), IDC_BTN_TIMER)), "Stop  Timer");
    EXPECT_TRUE(demo.AwaitObservedRowsAndLastFrame(kStartUpObserved)) << demo.Failure();
    EXPECT_TRUE(demo.AwaitRows(IDC_LIST_TRACE, 1)) << demo.Failure();
}

TEST(DemoProcessTest, WalksToOnlineWithTheSimulatedLibrary) {
    DemoWalk demo;
    ASSERT_NO_FATAL_FAILURE(WalkOnlineAndPoll(demo, ""));
    EXPECT_TRUE(demo.Close()) << demo.Failure();
}

// The message box at start-up: application title, the OK button alone and no
// icon. A window of the process showing the static text 0xFFFF is a message
// box, the main dialog has none.
TEST(DemoProcessTest, LogFileThatCannotBeOpenedIsSaidAndTheProgramRunsOn) {
    std::string path = ProgramFolder() + "no such folder\\frames.log";
    DemoProcess demo;
    ASSERT_TRUE(demo.Start(ProgramFolder() + "withsim\\ZarnAPI Demo.exe", "/log \"" + path + "\""));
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
    std::string path = ProgramFolder() + "withsim\\frames shown.log";
    DeleteFileA(path.c_str());
    DemoWalk demo;
    ASSERT_NO_FATAL_FAILURE(WalkOnlineAndPoll(demo, "/log \"" + path + "\""));
    ASSERT_TRUE(demo.Close()) << demo.Failure();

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

    // The simulated library replays it as it is: no time stepping back, as
    // when the lines of a fetch went out in the order shown, and no cut line.
    std::ifstream again(path, std::ios::binary);
    std::stringstream text;
    text << again.rdbuf();
    const CandumpLog log = ReadCandumpLog(text.str());
    EXPECT_FALSE(log.badLine);
    EXPECT_EQ(log.frames.size(), static_cast<size_t>(lines));
    for (const zarnsim::ReplayNote& note : zarnsim::ReplayNotesOf(log, "frames shown.log"))
        ADD_FAILURE() << zarnsim::FormatReplayNote(note);
}

// A log that is a pipe whose reader is connected but never reads: the dialog
// polls and answers clicks as without a log, and "Close" ends the program,
// though the log's writer is held in its write: the end waits for the log at
// most 2 s (printed: how long the end took).
TEST(DemoProcessTest, ALogPipeNeverReadHoldsNeitherTheDialogNorTheEnd) {
    const std::string pipe =
        "\\\\.\\pipe\\zarn_stalled_demo_log_" + std::to_string(GetCurrentProcessId());
    HANDLE reader =
        CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_INBOUND,
                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 0, 4096, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    DemoWalk demo;
    ASSERT_NO_FATAL_FAILURE(WalkOnlineAndPoll(demo, "/log \"" + pipe + "\""));
    // Far more lines than the pipe takes: one trace row, one line, a frame
    // sent. The simulated interface keeps the trace frames no poll has
    // fetched yet up to its queue's size and drops the rest, and clicks may
    // come faster than the polls, which fetch 13 frames each (and a window
    // timer's tick waits while clicks come): so the frames go in rounds that
    // fit the queue, each shown whole before the next is sent.
    constexpr int kRounds = 3, kRoundFrames = 100;
    static_assert(kRoundFrames <= zarnsim::TraceQueue::kDefaultCapacity, "a round fits the queue");
    int rows = ListRowCount(demo.Dialog(), IDC_LIST_TRACE);
    for (int round = 0; round < kRounds; ++round) {
        for (int sent = 0; sent < kRoundFrames; ++sent)
            ASSERT_TRUE(demo.Click({IDC_BTN_SEND})) << demo.Failure();
        rows += kRoundFrames;
        ASSERT_TRUE(demo.AwaitRows(IDC_LIST_TRACE, rows)) << demo.Failure();
    }
    // The writer has written what the pipe takes.
    DWORD waiting = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            return PeekNamedPipe(reader, nullptr, 0, nullptr, &waiting, nullptr) && waiting != 0;
        },
        kPatienceMs));
    // Clicks are answered: the poll switch's text follows each click.
    ASSERT_TRUE(demo.Click({IDC_BTN_TIMER})) << demo.Failure();
    EXPECT_EQ(WindowText(GetDlgItem(demo.Dialog(), IDC_BTN_TIMER)), "Start Timer");
    ASSERT_TRUE(demo.Click({IDC_BTN_TIMER})) << demo.Failure();
    EXPECT_EQ(WindowText(GetDlgItem(demo.Dialog(), IDC_BTN_TIMER)), "Stop  Timer");

    const ULONGLONG closed = GetTickCount64();
    EXPECT_TRUE(demo.Close()) << demo.Failure();
    std::printf("the end took %.1f s with %lu bytes in the pipe, never read\n",
                static_cast<double>(GetTickCount64() - closed) / 1000.0,
                static_cast<unsigned long>(waiting));
    CloseHandle(reader);
}

} // namespace
