// The main dialog template as built into the demo executable: window, font,
// and every control in template order.

#include "DemoModule.h"
#include "DialogTemplate.h"
#include "ui/resource.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each control's numbers are fixed; the header must keep them.
static_assert(IDD_MAIN == 102 && IDC_BTN_INIT == 1000 && IDC_BTN_OPEN == 1001 &&
              IDC_BTN_DOWNLOAD == 1002 && IDC_BTN_ONLINE == 1003 && IDC_BTN_OFFLINE == 1004 &&
              IDC_BTN_SEND == 1005 && IDC_BTN_GETDATA == 1006 && IDC_BTN_CLOSE == 1007 &&
              IDC_BTN_DEINIT == 1008 && IDC_LIST_TRACE == 1009 && IDC_BTN_INFO == 1010 &&
              IDC_BTN_TIMER == 1011 && IDC_BTN_CLEAR == 1012 && IDC_EDIT_OBSERVED == 1015 &&
              IDC_LIST_OBSERVED == 1016 && IDC_COMBO_MODE == 1017 && IDC_COMBO_BITRATE == 1018 &&
              IDC_CHECK_PERIODIC == 1019 && IDC_STATIC == -1);

// One row of the expected layout. row is the control's 1-based position in the template: it picks
// the parsed control to compare and names the test case.
struct ExpectedControl {
    int row;
    int id;
    const char* windowClass;
    const char* text;
    int x, y, cx, cy;
    DWORD furtherStyles; // besides WS_CHILD | WS_VISIBLE, which every control has
};

// Names the row in a failure message.
void PrintTo(const ExpectedControl& control, std::ostream* out) {
    *out << "row " << control.row << " \"" << control.text << "\"";
}

// clang-format off
static const ExpectedControl kMainControls[] = {
    // # id                  class            text                                                x    y    cx   cy   further styles
    { 1, IDOK,               "Button",        "Close",                                            275, 360, 50,  14,  BS_DEFPUSHBUTTON | WS_TABSTOP},
    { 2, IDC_STATIC,         "Button",        "Initialization",                                   5,   0,   160, 30,  BS_GROUPBOX},
    { 3, IDC_STATIC,         "Button",        "Online Settings",                                  5,   35,  330, 50,  BS_GROUPBOX},
    { 4, IDC_STATIC,         "Button",        "Modes and Data",                                   5,   90,  330, 293, BS_GROUPBOX},
    { 5, IDC_STATIC,         "Button",        "Deinitialization",                                 175, 0,   160, 30,  BS_GROUPBOX},
    { 6, IDC_BTN_INIT,       "Button",        "ZARNDLL_Init",                                     15,  10,  67,  14,  BS_PUSHBUTTON | WS_TABSTOP},
    { 7, IDC_BTN_OPEN,       "Button",        "ZARNDLL_Open",                                     90,  10,  67,  14,  BS_PUSHBUTTON | WS_TABSTOP},
    { 8, IDC_BTN_DOWNLOAD,   "Button",        "Download Settings",                                15,  45,  67,  14,  BS_PUSHBUTTON | WS_TABSTOP},
    { 9, IDC_COMBO_MODE,     "ComboBox",      "",                                                 155, 45,  100, 70,  CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {10, IDC_COMBO_BITRATE,  "ComboBox",      "",                                                 260, 45,  65,  170, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {11, IDC_EDIT_OBSERVED,  "Edit",          "",                                                 155, 65,  170, 14,  ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {12, IDC_BTN_ONLINE,     "Button",        "Go Online",                                        15,  105, 67,  14,  BS_PUSHBUTTON | WS_TABSTOP},
    {13, IDC_BTN_OFFLINE,    "Button",        "Go Offline",                                       15,  125, 67,  14,  BS_PUSHBUTTON | WS_TABSTOP},
    {14, IDC_BTN_SEND,       "Button",        "Send CAN Frame",                                   95,  105, 67,  14,  BS_PUSHBUTTON | WS_TABSTOP},
    {15, IDC_BTN_GETDATA,    "Button",        "Get Online Data",                                  175, 105, 67,  14,  BS_PUSHBUTTON | WS_TABSTOP},
    {16, IDC_BTN_TIMER,      "Button",        "Start Timer",                                      255, 105, 67,  14,  BS_PUSHBUTTON | WS_TABSTOP},
    {17, IDC_CHECK_PERIODIC, "Button",        "Periodic Request / Read Fault Codes Funct. Addr.", 95,  130, 175, 10,  BS_AUTOCHECKBOX | WS_TABSTOP},
    {18, IDC_LIST_OBSERVED,  "SysListView32", "List1",                                            15,  164, 310, 85,  LVS_REPORT | WS_BORDER | WS_TABSTOP},
    {19, IDC_LIST_TRACE,     "SysListView32", "List1",                                            15,  268, 310, 85,  LVS_REPORT | WS_BORDER | WS_TABSTOP},
    {20, IDC_BTN_CLOSE,      "Button",        "ZARNDLL_Close",                                    185, 10,  67,  14,  BS_PUSHBUTTON | WS_TABSTOP},
    {21, IDC_BTN_DEINIT,     "Button",        "ZARNDLL_Deinit",                                   260, 10,  67,  14,  BS_PUSHBUTTON | WS_TABSTOP},
    {22, IDC_BTN_CLEAR,      "Button",        "Clear",                                            15,  360, 50,  14,  BS_PUSHBUTTON | WS_TABSTOP},
    {23, IDC_BTN_INFO,       "Button",        "Info",                                             215, 360, 50,  14,  BS_PUSHBUTTON | WS_TABSTOP},
    {24, IDC_STATIC,         "Static",        "Observed Frames\n(hex,hex..)",                     90,  63,  60,  17,  SS_LEFT | WS_GROUP},
    {25, IDC_STATIC,         "Static",        "Observed Frames / Last Frame",                     15,  153, 98,  8,   SS_LEFT | WS_GROUP},
    {26, IDC_STATIC,         "Static",        "Diagnostic Trace",                                 15,  258, 55,  8,   SS_LEFT | WS_GROUP},
    {27, IDC_STATIC,         "Static",        "CAN Settings",                                     90,  47,  43,  8,   SS_LEFT | WS_GROUP},
};
// clang-format on

// The controls that Tab visits, in order, when all are enabled.
static const int kTabOrder[] = {
    IDOK,
    IDC_BTN_INIT,
    IDC_BTN_OPEN,
    IDC_BTN_DOWNLOAD,
    IDC_COMBO_MODE,
    IDC_COMBO_BITRATE,
    IDC_EDIT_OBSERVED,
    IDC_BTN_ONLINE,
    IDC_BTN_OFFLINE,
    IDC_BTN_SEND,
    IDC_BTN_GETDATA,
    IDC_BTN_TIMER,
    IDC_CHECK_PERIODIC,
    IDC_LIST_OBSERVED,
    IDC_LIST_TRACE,
    IDC_BTN_CLOSE,
    IDC_BTN_DEINIT,
    IDC_BTN_CLEAR,
    IDC_BTN_INFO,
};

// Parses the template once, on first use, and shares the result across all tests. A missing or
// cut-off resource leaves a default DialogTemplate with no controls and no caption, so each test
// fails on its own expectations instead of touching absent data.
const DialogTemplate& MainDialog() {
    static const DialogTemplate dialog = [] {
        const auto block = FindDemoResource(RT_DIALOG, IDD_MAIN);
        if (!block)
            return DialogTemplate{};
        // value_or turns a template that fails to parse into the same empty default as a missing
        // one.
        return ParseDialogTemplate(block->data, block->size).value_or(DialogTemplate{});
    }();
    return dialog;
}

// Window classes are matched without regard to case, as the system does.
bool SameClass(const std::string& actual, const char* expected) {
    return _stricmp(actual.c_str(), expected) == 0;
}

TEST(MainDialog, IsAnExtendedTemplateWithItsWindowStyles) {
    // Checks for the resource first, so an empty MainDialog() is reported with the executable path
    // rather than only as a wrong format.
    ASSERT_TRUE(FindDemoResource(RT_DIALOG, IDD_MAIN)) << DemoExecutablePath();
    const DialogTemplate& dialog = MainDialog();
    // Extended means the template's second word is 0xFFFF, so the help id and extended style come
    // before the style and the font block carries weight, italic and charset.
    EXPECT_EQ(dialog.format, DialogFormat::Extended);
    EXPECT_EQ(dialog.helpId, 0u);
    EXPECT_EQ(dialog.style, static_cast<DWORD>(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU |
                                               WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT));
    // WS_EX_APPWINDOW gives the dialog its own taskbar button.
    EXPECT_EQ(dialog.exStyle, static_cast<DWORD>(WS_EX_APPWINDOW));
    // Names the unwanted bits, beyond the exact match above: the window has no maximise box, no
    // resizing frame and no centring set in the template.
    EXPECT_EQ(dialog.style & (WS_MAXIMIZEBOX | WS_THICKFRAME | DS_CENTER), 0u);
}

TEST(MainDialog, HasItsCaptionPlaceAndSize) {
    const DialogTemplate& dialog = MainDialog();
    EXPECT_EQ(dialog.caption, "ZarnAPI Demo");
    EXPECT_EQ(dialog.menu, "");
    EXPECT_EQ(dialog.windowClass, "");
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    // Position and size are in dialog units, which scale with the dialog font, not in pixels.
    EXPECT_EQ(dialog.cx, 342);
    EXPECT_EQ(dialog.cy, 391);
}

TEST(MainDialog, UsesEightPointMsSansSerif) {
    const DialogTemplate& dialog = MainDialog();
    EXPECT_EQ(dialog.typeface, "MS Sans Serif");
    EXPECT_EQ(dialog.pointSize, 8);
    // Weight, italic and charset are only read from an extended template. Weight and italic would
    // also pass as the struct's zero defaults, but charset would not, since DEFAULT_CHARSET is 1.
    EXPECT_EQ(dialog.weight, 0);
    EXPECT_EQ(dialog.italic, 0);
    EXPECT_EQ(dialog.charset, DEFAULT_CHARSET);
}

TEST(MainDialog, HasTwentySevenControls) {
    // When the counts differ, the row cases below compare against controls shifted by the missing
    // or extra ones.
    EXPECT_EQ(MainDialog().controls.size(), std::size(kMainControls));
}

class MainDialogControl : public testing::TestWithParam<ExpectedControl> {};

TEST_P(MainDialogControl, MatchesItsRow) {
    const ExpectedControl& expected = GetParam();
    const auto& controls = MainDialog().controls;
    // row is 1-based, so a row equal to the size is the last control; a larger row stops the case
    // before indexing past the end.
    ASSERT_LE(static_cast<std::size_t>(expected.row), controls.size());
    const DialogControl& actual = controls[static_cast<std::size_t>(expected.row - 1)];

    EXPECT_EQ(actual.id, expected.id);
    // Goes through SameClass so that "ComboBox" and "COMBOBOX" count as equal, and EXPECT_PRED2
    // prints both strings when they differ.
    EXPECT_PRED2(SameClass, actual.windowClass, expected.windowClass);
    EXPECT_EQ(actual.text, expected.text);
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.cx, expected.cx);
    EXPECT_EQ(actual.cy, expected.cy);
    // Styles are compared whole, so an extra or missing bit such as WS_GROUP or WS_BORDER fails
    // the row, and the hex value shows which.
    EXPECT_EQ(actual.style, WS_CHILD | WS_VISIBLE | expected.furtherStyles)
        << std::hex << "actual 0x" << actual.style;
    EXPECT_EQ(actual.exStyle, 0u);
    EXPECT_EQ(actual.helpId, 0u);
    // No control carries creation data; a nonzero size would mean the reader skipped bytes it did
    // not interpret.
    EXPECT_EQ(actual.creationDataSize, 0u);
}

// Runs MatchesItsRow once for each kMainControls entry and names each case after its row field,
// such as Row18 for the observed-frames list.
INSTANTIATE_TEST_SUITE_P(Rows, MainDialogControl, testing::ValuesIn(kMainControls),
                         [](const testing::TestParamInfo<ExpectedControl>& row) {
                             return "Row" + std::to_string(row.param.row);
                         });

// Tab walks the WS_TABSTOP controls in template order, so filtering the parsed controls in order
// gives the Tab sequence; the group boxes and static labels drop out because they carry no
// WS_TABSTOP.
TEST(MainDialog, TabStopsFollowTemplateOrder) {
    std::vector<int> tabStops;
    for (const DialogControl& control : MainDialog().controls) {
        if (control.style & WS_TABSTOP)
            tabStops.push_back(control.id);
    }
    EXPECT_EQ(tabStops, std::vector<int>(std::begin(kTabOrder), std::end(kTabOrder)));
}

// A '&' in a button or label text would underline the next letter and bind Alt and that letter to
// the control.
TEST(MainDialog, NoControlTextHasAMnemonic) {
    ASSERT_FALSE(MainDialog().controls.empty());
    for (const DialogControl& control : MainDialog().controls)
        EXPECT_EQ(control.text.find('&'), std::string::npos) << control.text;
}

} // namespace
