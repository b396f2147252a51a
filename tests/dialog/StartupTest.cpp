// The dialog right after start, the About box and the end of the dialog.
#include "tests/dialog/DialogTestSupport.h"

namespace {

using StartupTest = DemoDialogTest;

TEST_F(StartupTest, ShowsTheStartValues) {
    // The mode and bitrate start at index 3, the last mode, and index 13, "500000". The observed
    // list holds one row per identifier in the edit text.
    EXPECT_EQ(ComboItems(IDC_COMBO_MODE),
              (std::vector<std::string>{"Single Wire Low Speed", "Single Wire High Speed",
                                        "Dual Wire Mid Speed", "Dual Wire High Speed"}));
    EXPECT_EQ(ComboSelection(IDC_COMBO_MODE), 3);
    EXPECT_EQ(ComboSelection(IDC_COMBO_BITRATE), 13);
    EXPECT_EQ(ComboItems(IDC_COMBO_BITRATE)[13], "500000");
    EXPECT_EQ(Text(IDC_EDIT_OBSERVED), "10A,200,300");
    EXPECT_EQ(ListRows(IDC_LIST_OBSERVED), (Rows{{"", "10A", "STD", "Rx", "", ""},
                                                 {"", "200", "STD", "Rx", "", ""},
                                                 {"", "300", "STD", "Rx", "", ""}}));
    // The item data holds each identifier as a number, so "10A" carries 0x10A.
    EXPECT_EQ(ItemData(IDC_LIST_OBSERVED, 0), 0x10Au);
    EXPECT_EQ(ItemData(IDC_LIST_OBSERVED, 2), 0x300u);
    EXPECT_TRUE(ListRows(IDC_LIST_TRACE).empty());
    EXPECT_EQ(m_dialog->m_nState, STATE_UNINITIALISED);
    EXPECT_FALSE(m_dialog->m_bTimerActive);
    EXPECT_EQ(m_dialog->m_nTraceCount, 0);
    EXPECT_EQ(Text(IDC_BTN_TIMER), "Start Timer");
    EXPECT_EQ(SendMessageA(Control(IDC_CHECK_PERIODIC), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(GetFocus(), Control(IDOK)); // "Close", first in the tab order
    // Starting the dialog calls nothing in the library.
    EXPECT_EQ(Calls(), "");
}

TEST_F(StartupTest, ListsHaveTheirColumnsAndStyles) {
    // Both lists are checked column by column for heading, width and left alignment; the trace
    // list is the observed list without its Remark column.
    struct Expected {
        int id;
        std::vector<std::string> headings;
        std::vector<int> widths;
    };
    const Expected kLists[] = {
        {IDC_LIST_OBSERVED,
         {"Time", "ID", "Format", "Rx/Tx", "Data", "Remark"},
         {80, 35, 50, 50, 170, 70}},
        {IDC_LIST_TRACE, {"Time", "ID", "Format", "Rx/Tx", "Data"}, {80, 35, 50, 50, 170}},
    };
    for (const Expected& list : kLists) {
        HWND window = Control(list.id);
        // The header control's item count is the number of columns, so a missing or extra column
        // fails before the loop runs.
        HWND header = reinterpret_cast<HWND>(SendMessageA(window, LVM_GETHEADER, 0, 0));
        ASSERT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0),
                  static_cast<LRESULT>(list.headings.size()));
        for (size_t i = 0; i < list.headings.size(); ++i) {
            char heading[64] = "";
            LVCOLUMNA column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
            column.pszText = heading;
            column.cchTextMax = sizeof heading;
            SendMessageA(window, LVM_GETCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
            EXPECT_EQ(heading, list.headings[i]);
            EXPECT_EQ(column.cx, list.widths[i]) << heading;
            // The mask keeps only the alignment bits, since fmt can carry other flags.
            EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT) << heading;
        }
        // This is an exact match, so any further extended style fails the test.
        EXPECT_EQ(SendMessageA(window, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0),
                  LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
        EXPECT_EQ(GetWindowLongA(window, GWL_STYLE) & LVS_TYPEMASK, LVS_REPORT);
    }
}

TEST_F(StartupTest, SystemMenuEndsWithTheAboutItem) {
    HMENU menu = GetSystemMenu(m_dialog->m_hWnd, FALSE);
    ASSERT_NE(menu, nullptr);
    int count = GetMenuItemCount(menu);
    // At least two items must exist so that count - 2 names the item before the About entry.
    ASSERT_GE(count, 2);
    char text[64] = "";
    GetMenuStringA(menu, static_cast<UINT>(count - 1), text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&About ZarnAPI Demo...");
    EXPECT_EQ(GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
    EXPECT_TRUE(GetMenuState(menu, static_cast<UINT>(count - 2), MF_BYPOSITION) & MF_SEPARATOR);
}

TEST_F(StartupTest, IconIsSetBigAndSmall) {
    // One handle serves as the big icon, the small icon and the drag icon.
    HICON big = reinterpret_cast<HICON>(m_dialog->SendMessage(WM_GETICON, ICON_BIG, 0));
    HICON small = reinterpret_cast<HICON>(m_dialog->SendMessage(WM_GETICON, ICON_SMALL, 0));
    EXPECT_NE(big, nullptr);
    EXPECT_EQ(big, small);
    EXPECT_EQ(reinterpret_cast<HICON>(m_dialog->SendMessage(WM_QUERYDRAGICON)), big);
}

TEST_F(StartupTest, AboutBoxOpensFromInfoAndFromTheSystemMenu) {
    std::vector<CaughtWindow> fromInfo = ClickCatching(IDC_BTN_INFO);
    std::vector<CaughtWindow> fromMenu;
    {
        // The catcher collects the windows that open while WM_SYSCOMMAND is handled; Caught()
        // returns them.
        ModalCatcher catcher(m_dialog->m_hWnd);
        // Any command 0x10 to 0x1F is the About item: the system uses the low
        // four bits of system commands for itself.
        m_dialog->SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX | 0x7, 0);
        fromMenu = catcher.Caught();
    }
    // Both ways of opening must give the same box.
    for (const auto* caught : {&fromInfo, &fromMenu}) {
        ASSERT_EQ(caught->size(), 1u);
        const CaughtWindow& about = caught->front();
        EXPECT_EQ(about.caption, "About ZarnAPI Demo");
        EXPECT_EQ(about.owner, m_dialog->m_hWnd);
        EXPECT_EQ(about.buttons, 1);
        EXPECT_TRUE(about.visibleIcon);
        EXPECT_EQ(about.statics, std::vector<std::string>{"ZarnAPI Demo Version 3.0"});
    }
    // The About box changes nothing and the main dialog has its input back.
    EXPECT_TRUE(IsWindowEnabled(m_dialog->m_hWnd));
    EXPECT_EQ(Calls(), "");
}

// With the timer running and the periodic request on, both OK and Cancel set the modal result.
// Neither they nor DestroyWindow calls the library, so there is no GoOffline, no switching off and
// no Deinit.
TEST_F(StartupTest, EndingTheDialogOnlineCallsNothing) {
    GoOnline();
    Click(IDC_BTN_TIMER);
    Click(IDC_CHECK_PERIODIC);
    Calls();
    for (int command : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(command);
        m_dialog->SendMessage(WM_COMMAND, static_cast<WPARAM>(command), 0);
        EXPECT_EQ(m_dialog->GetModalResult(), command);
    }
    EXPECT_TRUE(m_dialog->DestroyWindow());
    EXPECT_EQ(m_dialog->m_hWnd, nullptr);
    EXPECT_EQ(Calls(), "");
}

// The real modal run, scripted by messages posted when the dialog first
// becomes active: the modal loop takes them as it would take the user's keys.
class ModalRunTest : public ::testing::Test {
  protected:
    using Script = void (*)(HWND dialog);

    // The hook is installed before DoModal, because the script runs when the dialog first
    // activates. DoModal blocks until the dialog ends, and only then is the hook removed.
    static INT_PTR RunModal(TestDemoDlg& dialog, Script script) {
        s_script = script;
        HHOOK hook = SetWindowsHookExA(WH_CBT, &Hook, nullptr, GetCurrentThreadId());
        INT_PTR result = dialog.DoModal();
        UnhookWindowsHookEx(hook);
        return result;
    }

  private:
    // Only a window that has IDC_BTN_INIT, the main dialog, triggers the script, so message boxes
    // do not. Clearing s_script keeps later activations, such as after a box closes, from running
    // it again.
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        HWND window = reinterpret_cast<HWND>(wParam);
        if (code == HCBT_ACTIVATE && s_script != nullptr &&
            GetDlgItem(window, IDC_BTN_INIT) != nullptr) {
            s_script(window);
            s_script = nullptr;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    // The hook procedure has no user data, so the script is kept in a static.
    static Script s_script;
};

ModalRunTest::Script ModalRunTest::s_script = nullptr;

TEST_F(ModalRunTest, RunsUntilEscAndCallsNothingAtTheEnd) {
    // The reset makes the log below hold only this run's calls.
    Library().reset();
    TestDemoDlg dialog;
    INT_PTR result = RunModal(dialog, [](HWND window) {
        HWND init = GetDlgItem(window, IDC_BTN_INIT);
        // The messages are posted, not sent, so the modal loop takes them in order: first the Init
        // click, then Esc.
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_BTN_INIT, BN_CLICKED),
                     reinterpret_cast<LPARAM>(init));
        PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    // Esc ends the dialog with IDCANCEL and destroys its window. The library saw only Init;
    // nothing is called at the end.
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_EQ(dialog.m_nState, STATE_INITIALISED);
    EXPECT_EQ(std::string(Library().takeCallLog()), "ZARNDLL_Init(\"ZARN32.DLL\")\n");
}

TEST_F(ModalRunTest, EnterInTheEditEndsTheDialogAsCloseDoes) {
    TestDemoDlg dialog;
    INT_PTR result = RunModal(dialog, [](HWND window) {
        // Enter is posted to the edit control, yet the dialog ends with IDOK, as Close does.
        PostMessageA(GetDlgItem(window, IDC_EDIT_OBSERVED), WM_KEYDOWN, VK_RETURN, 0);
    });
    EXPECT_EQ(result, IDOK);
}

TEST_F(ModalRunTest, F1AsksForHelpAtTheDialogsContext) {
    TestDemoDlg dialog;
    // The list is cleared so that only F1's request is counted. F1 on the Close button asks for
    // the dialog's context, not the button's.
    TestApp().helpContexts.clear();
    RunModal(dialog, [](HWND window) {
        PostMessageA(GetDlgItem(window, IDOK), WM_KEYDOWN, VK_F1, 0);
        PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    EXPECT_EQ(TestApp().helpContexts, std::vector<DWORD>{HID_BASE_RESOURCE + IDD_MAIN});
}

} // namespace
