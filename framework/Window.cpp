#include "framework/Window.h"

#include <unordered_map>

#include "framework/App.h"

namespace {

// What leads from a subclassed window to its CWnd, read at every message the
// window gets. A window property would do, but under Wine every property read
// is a request to the wine server: for the list controls, which get a message
// for each cell written, that made a fetch cost a third more than the same
// list-view calls on plain controls. A window's messages arrive on the thread
// that made it, which is the thread that subclasses it, so each thread keeps
// its own map.
thread_local std::unordered_map<HWND, CWnd*> t_windowObjects;

} // namespace

const MessageMap* CCmdTarget::GetThisMessageMap() {
    static const MessageMapEntry entries[] = {{0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static const MessageMap map = {nullptr, entries};
    return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

BOOL CCmdTarget::OnCmdMsg(UINT id, UINT code) {
    const MessageMapEntry* entry = FindMessageEntry(GetMessageMap(), WM_COMMAND, code, id);
    if (entry == nullptr || entry->onVoid == nullptr)
        return FALSE;
    (this->*entry->onVoid)();
    return TRUE;
}

CWnd::~CWnd() {
    // Wrappers never outlive their owners' knowledge of them: a wrapper that
    // created its window and is destroyed first takes the window along.
    if (m_hWnd != nullptr && m_superProc != nullptr)
        ::DestroyWindow(m_hWnd);
}

BOOL CWnd::Attach(HWND hWnd) {
    if (m_hWnd != nullptr || hWnd == nullptr)
        return FALSE;
    m_hWnd = hWnd;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hWnd = m_hWnd;
    m_hWnd = nullptr;
    return hWnd;
}

void CWnd::GetWindowText(CString& text) const {
    int length = ::GetWindowTextLengthA(m_hWnd);
    std::string buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    int copied = ::GetWindowTextA(m_hWnd, &buffer[0], static_cast<int>(buffer.size()));
    buffer.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    text = CString(buffer);
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add) {
    LONG_PTR style = ::GetWindowLongPtrA(m_hWnd, GWL_STYLE);
    LONG_PTR changed = (style & ~static_cast<LONG_PTR>(remove)) | static_cast<LONG_PTR>(add);
    if (changed == style)
        return FALSE;
    ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, changed);
    return TRUE;
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) {
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

CWnd* CWnd::GetDlgItem(int id) const {
    HWND child = ::GetDlgItem(m_hWnd, id);
    if (child == nullptr)
        return nullptr;
    for (const auto& wrapper : m_children)
        if (wrapper->m_hWnd == child)
            return wrapper.get();
    m_children.push_back(std::make_unique<CWnd>());
    m_children.back()->Attach(child);
    return m_children.back().get();
}

CMenu* CWnd::GetSystemMenu(BOOL revert) {
    m_systemMenu.m_hMenu = ::GetSystemMenu(m_hWnd, revert);
    return m_systemMenu.m_hMenu != nullptr ? &m_systemMenu : nullptr;
}

void CWnd::CenterWindow() {
    RECT window;
    ::GetWindowRect(m_hWnd, &window);
    RECT area;
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
        ::GetWindowRect(owner, &area);
    } else {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        ::GetMonitorInfoA(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
        area = monitor.rcWork;
    }
    int width = window.right - window.left;
    int height = window.bottom - window.top;
    int x = area.left + (area.right - area.left - width) / 2;
    int y = area.top + (area.bottom - area.top - height) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type) {
    if (caption == nullptr)
        caption = AfxGetAppName();
    return ::MessageBoxA(m_hWnd, text, caption, type);
}

BOOL CWnd::DestroyWindow() {
    return m_hWnd != nullptr && ::DestroyWindow(m_hWnd);
}

void CWnd::Subclass() {
    t_windowObjects[m_hWnd] = this;
    m_superProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::SubclassProc)));
}

LRESULT CALLBACK CWnd::SubclassProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto found = t_windowObjects.find(hWnd);
    if (found == t_windowObjects.end())
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    CWnd* wnd = found->second;

    MSG current{hWnd, message, wParam, lParam, 0, {0, 0}};
    const MSG* outer = wnd->m_currentMessage;
    wnd->m_currentMessage = &current;
    LRESULT result = wnd->WindowProc(message, wParam, lParam);
    wnd->m_currentMessage = outer;

    if (message == WM_NCDESTROY) {
        // The window is gone: hand the procedure back and let go of the handle,
        // and every wrapper of its children with it.
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wnd->m_superProc));
        t_windowObjects.erase(hWnd);
        wnd->m_superProc = nullptr;
        wnd->m_hWnd = nullptr;
        wnd->m_children.clear();
        wnd->OnWindowDestroyed();
    }
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && OnCommand(wParam, lParam))
        return 0;
    LRESULT result = 0;
    if (DispatchToMap(message, wParam, lParam, result))
        return result;
    return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam));
}

BOOL CWnd::DispatchToMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == WM_COMMAND)
        return FALSE; // commands went through OnCommand
    const MessageMapEntry* entry = FindMessageEntry(GetMessageMap(), message, 0, 0);
    if (entry == nullptr)
        return FALSE;
    if (entry->onVoid != nullptr)
        (this->*entry->onVoid)();
    else if (entry->onSysCommand != nullptr)
        (this->*entry->onSysCommand)(static_cast<UINT>(wParam), lParam);
    else if (entry->onQueryDragIcon != nullptr)
        result = reinterpret_cast<LRESULT>((this->*entry->onQueryDragIcon)());
    else if (entry->onTimer != nullptr)
        (this->*entry->onTimer)(static_cast<UINT_PTR>(wParam));
    return TRUE;
}

LRESULT CWnd::Default() {
    if (m_currentMessage == nullptr)
        return 0;
    return DefWindowProc(m_currentMessage->message, m_currentMessage->wParam,
                         m_currentMessage->lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_superProc != nullptr)
        return ::CallWindowProcA(m_superProc, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}
