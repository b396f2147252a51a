// Drives a running "ZarnAPI Demo.exe" from another process, as a user would:
// start it, find its windows, click its buttons, count list rows. DemoWalk
// (DemoWalk.h) walks it with these.
#pragma once

#include <windows.h>

#include <string>

class DemoProcess {
  public:
    DemoProcess() = default;
    DemoProcess(const DemoProcess&) = delete;
    DemoProcess& operator=(const DemoProcess&) = delete;
    ~DemoProcess();

    // Starts the program at `exePath` with its own folder as current
    // directory; `arguments` follow the quoted path on its command line.
    bool Start(const std::string& exePath, const std::string& arguments = "");
    // The first visible dialog window of the process whose caption is
    // `caption` (any caption when empty), waiting up to `timeoutMs`.
    HWND WaitForDialog(const std::string& caption, DWORD timeoutMs) const;
    // The demo's main dialog: the one with the "ZARNDLL_Init" button.
    HWND WaitForMainDialog(DWORD timeoutMs) const;
    // The same for a message box: a dialog with the message's static text
    // (identifier 0xFFFF), whose caption may equal the main dialog's.
    HWND WaitForMessageBox(DWORD timeoutMs) const;
    // Waits for the process to end; its exit code, or -1 on a time-out.
    long WaitForExit(DWORD timeoutMs);

    DWORD Id() const { return m_info.dwProcessId; }
    HANDLE Handle() const { return m_info.hProcess; }

  private:
    HWND WaitForWindow(const std::string& caption, int childId, DWORD timeoutMs) const;

    PROCESS_INFORMATION m_info{};
};

// The folder of the running program, with its closing backslash: the tools
// and tests find the demo's copies relative to it.
std::string ProgramFolder();

// BM_CLICK on the dialog's control `id`; FALSE when it is missing or disabled.
bool ClickControl(HWND dialog, int id);
// Picks item `index` of a combo box and tells the dialog, as a user's choice
// does (CB_SETCURSEL alone sends no CBN_SELCHANGE); FALSE when it has no such
// item or is disabled.
bool SelectComboItem(HWND dialog, int id, int index);
// Replaces the text of the dialog's control `id` (WM_SETTEXT).
bool SetControlText(HWND dialog, int id, const std::string& text);
int ListRowCount(HWND dialog, int listId);
std::string WindowText(HWND window);
// Polls `condition` every 20 ms until it holds or `timeoutMs` pass, counted
// on the clock: a slow check does not stretch the wait.
template <typename Condition> bool WaitUntil(Condition condition, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition())
            return true;
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(20);
    }
}
