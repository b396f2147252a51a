#include "tests/support/DemoRemote.h"

#include <commctrl.h>

#include <vector>

#include "ui/resource.h"

DemoProcess::~DemoProcess() {
    if (m_info.hProcess != nullptr) {
        if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(m_info.hProcess, 1);
        CloseHandle(m_info.hProcess);
        CloseHandle(m_info.hThread);
    }
}

bool DemoProcess::Start(const std::string& exePath, const std::string& arguments) {
    std::string folder = exePath.substr(0, exePath.find_last_of('\\') + 1);
    std::string commandLine = "\"" + exePath + "\"";
    if (!arguments.empty())
        commandLine += " " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    return CreateProcessA(exePath.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                          folder.c_str(), &startup, &m_info) != 0;
}

namespace {

struct Search {
    DWORD processId;
    const std::string* caption;
    int childId; // 0: any
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM lParam) {
    Search* search = reinterpret_cast<Search*>(lParam);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    char className[16] = "";
    GetClassNameA(window, className, sizeof className);
    if (processId != search->processId || std::string(className) != "#32770" ||
        !IsWindowVisible(window))
        return TRUE;
    if (!search->caption->empty() && WindowText(window) != *search->caption)
        return TRUE;
    if (search->childId != 0 && GetDlgItem(window, search->childId) == nullptr)
        return TRUE;
    search->found = window;
    return FALSE;
}

} // namespace

HWND DemoProcess::WaitForDialog(const std::string& caption, DWORD timeoutMs) const {
    return WaitForWindow(caption, 0, timeoutMs);
}

HWND DemoProcess::WaitForMainDialog(DWORD timeoutMs) const {
    return WaitForWindow("ZarnAPI Demo", IDC_BTN_INIT, timeoutMs);
}

HWND DemoProcess::WaitForMessageBox(DWORD timeoutMs) const {
    return WaitForWindow("", 0xFFFF, timeoutMs);
}

HWND DemoProcess::WaitForWindow(const std::string& caption, int childId, DWORD timeoutMs) const {
    Search search{m_info.dwProcessId, &caption, childId, nullptr};
    WaitUntil(
        [&] {
            EnumWindows(&MatchWindow, reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        },
        timeoutMs);
    return search.found;
}

long DemoProcess::WaitForExit(DWORD timeoutMs) {
    if (WaitForSingleObject(m_info.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    GetExitCodeProcess(m_info.hProcess, &code);
    return static_cast<long>(code);
}

std::string ProgramFolder() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

bool ClickControl(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr || !IsWindowEnabled(control))
        return false;
    SendMessageA(control, BM_CLICK, 0, 0);
    return true;
}

bool SelectComboItem(HWND dialog, int id, int index) {
    HWND combo = GetDlgItem(dialog, id);
    if (combo == nullptr || !IsWindowEnabled(combo) ||
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0) != index)
        return false;
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    return true;
}

bool SetControlText(HWND dialog, int id, const std::string& text) {
    // WM_SETTEXT, like WM_GETTEXT, is carried across processes.
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr &&
           SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) != 0;
}

int ListRowCount(HWND dialog, int listId) {
    return static_cast<int>(SendMessageA(GetDlgItem(dialog, listId), LVM_GETITEMCOUNT, 0, 0));
}

std::string WindowText(HWND window) {
    // WM_GETTEXT is carried across processes by the system.
    char text[1024] = "";
    SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}
