// Drives a running "ZarnAPI Demo.exe" from another process, as a user would:
// start it, find its windows, click its buttons, count list rows. Used by the
// end-to-end tests and by the screenshot tool.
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
    // Waits for the process to end; its exit code, or -1 on a time-out.
    long WaitForExit(DWORD timeoutMs);

    DWORD Id() const { return m_info.dwProcessId; }
    HANDLE Handle() const { return m_info.hProcess; }

  private:
    PROCESS_INFORMATION m_info{};
};

// BM_CLICK on the dialog's control `id`; FALSE when it is missing or disabled.
bool ClickControl(HWND dialog, int id);
int ListRowCount(HWND dialog, int listId);
std::string WindowText(HWND window);
// Polls `condition` every 20 ms until it holds or `timeoutMs` pass.
template <typename Condition> bool WaitUntil(Condition condition, DWORD timeoutMs) {
    for (DWORD waited = 0;; waited += 20) {
        if (condition())
            return true;
        if (waited >= timeoutMs)
            return false;
        Sleep(20);
    }
}
