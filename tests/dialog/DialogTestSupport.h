// What the dialog tests share: the bound recording library, a fixture that
// creates the real main dialog modeless, and a catcher for the modal windows
// (message boxes, the About box) that a click opens.
//
// Everything is driven by messages: a click is BM_CLICK to the control, a poll
// tick is WM_TIMER sent to the dialog. Nothing waits on real time.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zarnapi/ZarnApi.h"
#include "monitor/OnlineBufferBuilder.h"
#include "tests/dialog/RecordingLibrary.h"
#include "ui/DemoDlg.h"

// The recording library's controls, found by name in the bound ZARNAPI.dll.
struct RecordingLibrary {
    StubResetFn reset;
    StubTakeCallLogFn takeCallLog;
    StubFailNextFn failNext;
    StubQueueOnlineDataFn queueOnlineData;
    StubOutstandingBuffersFn outstandingBuffers;
    StubMillisecondsBeforeLastCallFn millisecondsBeforeLastCall;
};
const RecordingLibrary& Library();

// The application object of the test program. It is named as the demo is, so
// that message boxes carry the demo's caption, and it records the help
// requests instead of starting the help engine.
class CTestApp : public CWinApp {
  public:
    CTestApp() : CWinApp("ZarnAPI Demo") {}
    void OnHelp() { helpContexts.push_back(m_dwHelpContext); }
    std::vector<DWORD> helpContexts;

    DECLARE_MESSAGE_MAP()
};
CTestApp& TestApp();

// Opens the dialog's protected parts to the tests.
class TestDemoDlg : public CDemoDlg {
  public:
    using CDemoDlg::m_bTimerActive;
    using CDemoDlg::m_nState;
    using CDemoDlg::m_nTraceCount;
};

// A top-level dialog window (message box or About box) seen while armed.
struct CaughtWindow {
    std::string caption;
    std::string text; // the message box's text (static 0xFFFF), if any
    HWND owner;
    int buttons;                      // visible push buttons
    bool visibleIcon;                 // a visible icon static
    std::vector<std::string> statics; // texts of the visible static controls
    std::string callsBefore;          // library calls made since the last look, before it opened
};

// While alive, every dialog window that becomes active on this thread, other
// than `ignore`, is recorded and ended with IDOK.
class ModalCatcher {
  public:
    explicit ModalCatcher(HWND ignore);
    ~ModalCatcher();
    const std::vector<CaughtWindow>& Caught() const { return m_caught; }

  private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    HHOOK m_hook;
    HWND m_ignore;
    std::vector<CaughtWindow> m_caught;
};

using Rows = std::vector<std::vector<std::string>>;

class DemoDialogTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    HWND Control(int id) const { return GetDlgItem(m_dialog->m_hWnd, id); }
    void Click(int id);
    // Clicks and returns what the click opened.
    std::vector<CaughtWindow> ClickCatching(int id);
    void Tick() { m_dialog->SendMessage(WM_TIMER, 1, 0); }
    std::string Calls() { return Library().takeCallLog(); }
    // Enabled state of the fourteen state-dependent controls, as 0/1 in the
    // order Init, Open, Download, Mode, BitRate, Edit, Online, Send, GetData,
    // Offline, Timer, Periodic, Close, Deinit.
    std::string EnabledPattern() const;
    Rows ListRows(int id) const;
    uint32_t ItemData(int listId, int row) const;
    std::string Text(int id) const;
    void SetText(int id, const char* text) { SetWindowTextA(Control(id), text); }
    void SelectBusMode(int mode);
    std::vector<std::string> ComboItems(int id) const;
    int ComboSelection(int id) const;

    // Walks from start-up to online through the buttons.
    void GoOnline();
    // Queues `buffer` for the next fetch and fetches it with "Get Online Data".
    void Fetch(const OnlineBufferBuilder& buffer, uint16_t blockCount);

    std::unique_ptr<TestDemoDlg> m_dialog;
};
