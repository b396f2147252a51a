// CCmdTarget and CWnd: objects that receive messages through a message map,
// and the wrapper of one window handle.
//
// A CWnd either wraps a window it was attached to (control members, attached by
// the dialog's data exchange) or a window that it created and whose messages it
// receives (dialogs). Wrappers never copy. Each method is one Win32 call,
// named by the message or function it wraps, and adds no check of its own:
// on a wrapper with no window, the call fails as Win32 fails it for a null
// handle (FALSE, 0 or an error result), and nothing else happens.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "framework/MessageMap.h"
#include "framework/String.h"

// Anything with a message map: windows and the application.
class CCmdTarget {
  public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    // Runs the handler of command `id` (code 0) if this object's map has one.
    BOOL OnCmdMsg(UINT id, UINT code);

  protected:
    static const MessageMap* GetThisMessageMap();
    virtual const MessageMap* GetMessageMap() const;
};

// The system menu of a window (GetSystemMenu).
class CMenu {
  public:
    HMENU m_hMenu = nullptr;
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const char* text = nullptr) {
        return m_hMenu != nullptr && ::AppendMenuA(m_hMenu, flags, id, text);
    }
};

class CWnd : public CCmdTarget {
  public:
    HWND m_hWnd = nullptr;

    CWnd() = default;
    ~CWnd() override;

    // Wrapping an existing window.
    BOOL Attach(HWND hWnd);
    HWND Detach();
    operator HWND() const { return m_hWnd; }

    // Attributes.
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    void SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text); }
    void GetWindowText(CString& text) const;
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
    BOOL ModifyStyle(DWORD remove, DWORD add);
    HICON SetIcon(HICON icon, BOOL bigIcon);

    // A child by identifier (GetDlgItem). The wrapper belongs to this window and
    // lasts until it is destroyed; null when there is no such child.
    CWnd* GetDlgItem(int id) const;
    // The window's system menu (GetSystemMenu); null when it has none.
    CMenu* GetSystemMenu(BOOL revert);

    // Operations.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::PostMessageA(m_hWnd, message, wParam, lParam);
    }
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
        return ::SetTimer(m_hWnd, id, elapseMs, proc);
    }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
    // Centres over the owner when it is visible, else in the work area of the
    // screen.
    void CenterWindow();
    // A modal message box owned by this window; the caption defaults to the
    // application title.
    int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);
    virtual BOOL DestroyWindow();

  protected:
    // Message handling: the map first, then Default().
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // The default processing of the message being handled.
    LRESULT Default();
    // Handlers for map entries of classes that only add to the default.
    void OnPaint() { Default(); }
    void OnSysCommand(UINT, LPARAM) { Default(); }
    void OnTimer(UINT_PTR) { Default(); }
    // The window procedure the window had before this object took it over.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Takes over the messages of m_hWnd (subclassing); undone at WM_NCDESTROY.
    void Subclass();
    // Called after the window is gone and the wrappers have let go of it.
    virtual void OnWindowDestroyed() {}

  private:
    static LRESULT CALLBACK SubclassProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    BOOL DispatchToMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    WNDPROC m_superProc = nullptr;
    const MSG* m_currentMessage = nullptr;
    CMenu m_systemMenu;
    mutable std::vector<std::unique_ptr<CWnd>> m_children;
};

// Painting of one WM_PAINT (BeginPaint ... EndPaint).
class CPaintDC {
  public:
    explicit CPaintDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd) { m_hDC = BeginPaint(m_hWnd, &m_ps); }
    ~CPaintDC() { EndPaint(m_hWnd, &m_ps); }
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
    HDC GetSafeHdc() const { return m_hDC; }

    HDC m_hDC = nullptr;

  private:
    HWND m_hWnd;
    PAINTSTRUCT m_ps{};
};
