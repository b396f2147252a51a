// Message maps: tables that bind window messages and control notifications to
// member handlers, one line per entry, read from the most derived class to its
// bases. Whatever no table handles goes to the window's default processing.
//
//   BEGIN_MESSAGE_MAP(CDemoDlg, CDialog)
//       ON_WM_PAINT()                                  // void OnPaint()
//       ON_BN_CLICKED(IDC_BTN_INIT, OnInitButton)      // void OnInitButton()
//   END_MESSAGE_MAP()
//
// Handler signatures, by entry:
//   ON_COMMAND(id, f), ON_BN_CLICKED(id, f), ON_CBN_SELCHANGE(id, f), ON_WM_PAINT():  void f()
//   ON_WM_SYSCOMMAND():     void OnSysCommand(UINT nID, LPARAM lParam)
//   ON_WM_QUERYDRAGICON():  HCURSOR OnQueryDragIcon()
//   ON_WM_TIMER():          void OnTimer(UINT_PTR nIDEvent)
#pragma once

#include <windows.h>

class CCmdTarget;

// One entry. Exactly one of the handler pointers is set, the one whose
// signature the message needs.
struct MessageMapEntry {
    UINT message;
    UINT code; // notification code, for WM_COMMAND
    UINT id;   // control or command identifier, for WM_COMMAND
    void (CCmdTarget::*onVoid)();
    void (CCmdTarget::*onSysCommand)(UINT, LPARAM);
    HCURSOR (CCmdTarget::*onQueryDragIcon)();
    void (CCmdTarget::*onTimer)(UINT_PTR);
};

struct MessageMap {
    const MessageMap* base;         // null for the root
    const MessageMapEntry* entries; // ends with an entry whose message is 0
};

// Finds the entry for a message in `map` or its bases; null when none.
const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, UINT code, UINT id);

#define DECLARE_MESSAGE_MAP()                                                                      \
  protected:                                                                                       \
    static const MessageMap* GetThisMessageMap();                                                  \
    const MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const MessageMap* theClass::GetMessageMap() const {                                            \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const MessageMap* theClass::GetThisMessageMap() {                                              \
        typedef theClass ThisClass;                                                                \
        typedef baseClass TheBaseClass;                                                            \
        static_assert(sizeof(ThisClass) > 0, "complete class");                                    \
        static const MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                                          \
    { 0, 0, 0, nullptr, nullptr, nullptr, nullptr }                                                \
    }                                                                                              \
    ;                                                                                              \
    static const MessageMap map = {TheBaseClass::GetThisMessageMap(), entries};                    \
    return &map;                                                                                   \
    }

#define ZARN_VOID_HANDLER(f) static_cast<void (CCmdTarget::*)()>(&ThisClass::f)

#define ON_COMMAND(id, f) {WM_COMMAND, 0, id, ZARN_VOID_HANDLER(f), nullptr, nullptr, nullptr},
#define ON_BN_CLICKED(id, f)                                                                       \
    {WM_COMMAND, BN_CLICKED, id, ZARN_VOID_HANDLER(f), nullptr, nullptr, nullptr},
#define ON_CBN_SELCHANGE(id, f)                                                                    \
    {WM_COMMAND, CBN_SELCHANGE, id, ZARN_VOID_HANDLER(f), nullptr, nullptr, nullptr},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, ZARN_VOID_HANDLER(OnPaint), nullptr, nullptr, nullptr},
#define ON_WM_SYSCOMMAND()                                                                         \
    {WM_SYSCOMMAND,                                                                                \
     0,                                                                                            \
     0,                                                                                            \
     nullptr,                                                                                      \
     static_cast<void (CCmdTarget::*)(UINT, LPARAM)>(&ThisClass::OnSysCommand),                    \
     nullptr,                                                                                      \
     nullptr},
#define ON_WM_QUERYDRAGICON()                                                                      \
    {                                                                                              \
        WM_QUERYDRAGICON,                                                                          \
        0,                                                                                         \
        0,                                                                                         \
        nullptr,                                                                                   \
        nullptr,                                                                                   \
        static_cast<HCURSOR (CCmdTarget::*)()>(&ThisClass::OnQueryDragIcon),                       \
        nullptr},
#define ON_WM_TIMER()                                                                              \
    {WM_TIMER,                                                                                     \
     0,                                                                                            \
     0,                                                                                            \
     nullptr,                                                                                      \
     nullptr,                                                                                      \
     nullptr,                                                                                      \
     static_cast<void (CCmdTarget::*)(UINT_PTR)>(&ThisClass::OnTimer)},
