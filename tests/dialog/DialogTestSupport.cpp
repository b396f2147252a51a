/*
 * Binds the recording ZARNAPI.dll once per test run through a global gtest environment and looks
 * up its Stub control functions by name. Each DemoDialogTest then gets a freshly created modeless
 * main dialog, which is also set as the application's main window. Tests drive the dialog with
 * synchronous messages and read back list rows, combo items, texts and the enabled pattern of its
 * controls. A ModalCatcher installs a CBT hook on this thread, records every dialog-class window
 * that activates during a click together with the library calls made before it opened, and ends
 * that window with IDOK. The hook reaches its catcher through one global pointer, so only one
 * catcher can be alive at a time.
 */
#include "tests/dialog/DialogTestSupport.h"

#include <commctrl.h>

#include "control/ZarnApiLoader.h"
#include "ui/StateControls.h"

namespace {

CTestApp g_testApp;

RecordingLibrary g_library;
// The hook is a static callback with no user data, so it reaches the live catcher through this
// pointer. It is null whenever no catcher exists.
ModalCatcher* g_activeCatcher = nullptr;

// The cast goes through a plain function-pointer type so that each FARPROC becomes the typed Stub
// function pointer. A name the module lacks yields null.
template <typename F> F Control(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Binds the recording library beside the test program, as the demo binds its
// library, once for the whole run.
class BindRecordingLibrary : public ::testing::Environment {
  public:
    void SetUp() override {
        std::string problem;
        // On failure, the ASSERT returns from SetUp and leaves every member of g_library null.
        ASSERT_TRUE(BindZarnApi(problem)) << problem;
        // The module was already loaded by BindZarnApi, and GetModuleHandleA only finds it; the
        // reference count is not raised.
        HMODULE module = GetModuleHandleA(kZarnApiFileName);
        ASSERT_NE(module, nullptr);
        g_library = {
            Control<StubResetFn>(module, "StubReset"),
            Control<StubTakeCallLogFn>(module, "StubTakeCallLog"),
            Control<StubFailNextFn>(module, "StubFailNext"),
            Control<StubQueueOnlineDataFn>(module, "StubQueueOnlineData"),
            Control<StubOutstandingBuffersFn>(module, "StubOutstandingBuffers"),
            Control<StubMillisecondsBeforeLastCallFn>(module, "StubMillisecondsBeforeLastCall"),
        };
        // Only the last control is checked here. The other five are looked up the same way and are
        // not checked one by one.
        ASSERT_NE(g_library.millisecondsBeforeLastCall, nullptr);
    }
};

// The call runs during static initialisation, before the tests start; gtest takes ownership of the
// environment. The variable exists only to make that call happen.
const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new BindRecordingLibrary);

std::string WindowText(HWND window) {
    char text[1024] = "";
    // Text longer than 1023 characters is cut off. A null window leaves the buffer empty, so the
    // result is "".
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string ClassOf(HWND window) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

} // namespace

const RecordingLibrary& Library() {
    return g_library;
}

CTestApp& TestApp() {
    return g_testApp;
}

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

ModalCatcher::ModalCatcher(HWND ignore) : m_ignore(ignore) {
    g_activeCatcher = this;
    m_hook = SetWindowsHookExA(WH_CBT, &ModalCatcher::Hook, nullptr, GetCurrentThreadId());
}

ModalCatcher::~ModalCatcher() {
    UnhookWindowsHookEx(m_hook);
    g_activeCatcher = nullptr;
}

LRESULT CALLBACK ModalCatcher::Hook(int code, WPARAM wParam, LPARAM lParam) {
    HWND window = reinterpret_cast<HWND>(wParam);
    ModalCatcher* catcher = g_activeCatcher;
    // HCBT_ACTIVATE fires before the window becomes active. "#32770" is the Windows dialog box
    // class, which message boxes and the About box share; the main dialog is excluded through
    // m_ignore.
    if (code == HCBT_ACTIVATE && catcher != nullptr && window != catcher->m_ignore &&
        ClassOf(window) == "#32770") {
        // takeCallLog empties the library's log. callsBefore therefore holds the calls made since
        // the test last looked, up to this box's opening, and a later Calls() sees only what came
        // after the box.
        CaughtWindow caught{WindowText(window),
                            WindowText(GetDlgItem(window, 0xFFFF)),
                            GetWindow(window, GW_OWNER),
                            0,
                            false,
                            {},
                            Library().takeCallLog()};
        for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            // The box itself may not be shown yet: look at the children's own
            // visibility.
            LONG style = GetWindowLongA(child, GWL_STYLE);
            if ((style & WS_VISIBLE) == 0)
                continue;
            // BS_PUSHBUTTON is 0 and BS_DEFPUSHBUTTON is 1, so only push buttons are counted.
            // Check boxes, radio buttons and group boxes are not.
            if (ClassOf(child) == "Button" && (style & BS_TYPEMASK) <= BS_DEFPUSHBUTTON)
                ++caught.buttons;
            // An icon static is judged by whether it holds an icon handle; every other static
            // contributes its text.
            if (ClassOf(child) == "Static" && (style & SS_TYPEMASK) == SS_ICON)
                caught.visibleIcon |= SendMessageA(child, STM_GETICON, 0, 0) != 0;
            else if (ClassOf(child) == "Static")
                caught.statics.push_back(WindowText(child));
        }
        catcher->m_caught.push_back(caught);
        // The IDOK is posted, not sent, so it reaches the box through its own modal loop once
        // activation has finished. That loop then ends the box, and the click that opened it can
        // return.
        PostMessageA(window, WM_COMMAND, IDOK, 0);
    }
    // Passing the hook on returns the chain's answer, which lets the activation go ahead.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The reset clears the call log and any failures queued by an earlier test, before the new dialog
// can call anything.
void DemoDialogTest::SetUp() {
    Library().reset();
    m_dialog = std::make_unique<TestDemoDlg>();
    ASSERT_TRUE(m_dialog->Create(IDD_MAIN));
    // Message boxes opened by MFC without an explicit owner are owned by the main window. The
    // catcher's owner checks rely on this.
    g_testApp.m_pMainWnd = m_dialog.get();
}

void DemoDialogTest::TearDown() {
    g_testApp.m_pMainWnd = nullptr;
    // A test may already have destroyed the window itself, for example to make the dialog end; in
    // that case m_hWnd is null and DestroyWindow is skipped.
    if (m_dialog->m_hWnd != nullptr)
        m_dialog->DestroyWindow();
    m_dialog.reset();
}

void DemoDialogTest::Click(int id) {
    // BM_CLICK is sent synchronously: the dialog's handler, and any modal box it opens, have
    // finished before Click returns.
    SendMessageA(Control(id), BM_CLICK, 0, 0);
}

std::vector<CaughtWindow> DemoDialogTest::ClickCatching(int id) {
    // The catcher exists only for this click. Ignoring the main dialog keeps it from catching its
    // own reactivation when a box closes.
    ModalCatcher catcher(m_dialog->m_hWnd);
    Click(id);
    return catcher.Caught();
}

std::string DemoDialogTest::EnabledPattern() const {
    std::string pattern;
    for (const StateControl& control : kStateControls)
        pattern += IsWindowEnabled(Control(control.controlId)) ? '1' : '0';
    return pattern;
}

Rows DemoDialogTest::ListRows(int id) const {
    HWND list = Control(id);
    // The list view has no message that returns its column count, so the count is read from its
    // header control.
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    int columns = static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
    int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    Rows rows;
    for (int row = 0; row < count; ++row) {
        std::vector<std::string> texts;
        for (int column = 0; column < columns; ++column) {
            char text[256] = "";
            LVITEMA item{};
            item.iSubItem = column;
            item.pszText = text;
            // Texts longer than 255 characters come back cut off.
            item.cchTextMax = sizeof text;
            SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                         reinterpret_cast<LPARAM>(&item));
            texts.push_back(text);
        }
        rows.push_back(texts);
    }
    return rows;
}

uint32_t DemoDialogTest::ItemData(int listId, int row) const {
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    // LVIF_PARAM asks for the item's lParam and nothing else; the value is narrowed to 32 bits.
    SendMessageA(Control(listId), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return static_cast<uint32_t>(item.lParam);
}

std::string DemoDialogTest::Text(int id) const {
    return WindowText(Control(id));
}

// As the user does it: the selection changes, then the list tells the dialog.
void DemoDialogTest::SelectBusMode(int mode) {
    // CB_SETCURSEL does not send CBN_SELCHANGE, so the notification the combo box would send is
    // sent by hand.
    SendMessageA(Control(IDC_COMBO_MODE), CB_SETCURSEL, static_cast<WPARAM>(mode), 0);
    m_dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_COMBO_MODE, CBN_SELCHANGE),
                          reinterpret_cast<LPARAM>(Control(IDC_COMBO_MODE)));
}

std::vector<std::string> DemoDialogTest::ComboItems(int id) const {
    std::vector<std::string> items;
    HWND combo = Control(id);
    int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[256] = "";
        // CB_GETLBTEXT takes no buffer length, so an item is assumed to fit in 255 characters.
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

int DemoDialogTest::ComboSelection(int id) const {
    // The result is CB_ERR (-1) when nothing is selected.
    return static_cast<int>(SendMessageA(Control(id), CB_GETCURSEL, 0, 0));
}

void DemoDialogTest::GoOnline() {
    Click(IDC_BTN_INIT);
    Click(IDC_BTN_OPEN);
    Click(IDC_BTN_DOWNLOAD);
    Click(IDC_BTN_ONLINE);
    ASSERT_EQ(m_dialog->m_nState, STATE_ONLINE);
    // This discards the calls made during the walk, so the test afterwards sees only its own
    // calls.
    Calls();
}

void DemoDialogTest::Fetch(const OnlineBufferBuilder& buffer, uint16_t blockCount) {
    const std::vector<uint8_t>& bytes = buffer.Bytes();
    // The data is queued before the click, so that the dialog's ZARNDLL_GetOnlineData call in the
    // handler receives it.
    Library().queueOnlineData(bytes.data(), bytes.size(), blockCount, 0);
    Click(IDC_BTN_GETDATA);
}
