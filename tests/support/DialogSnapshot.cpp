#include "tests/support/DialogSnapshot.h"

#include <vector>

#include "tests/support/DemoRemote.h"
#include "tests/support/RemoteListView.h"
#include "ui/resource.h"

namespace {

std::string ClassOf(HWND window) {
    char name[32] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

std::vector<HWND> Children(HWND dialog) {
    std::vector<HWND> children;
    EnumChildWindows(dialog, &CollectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

// "Enabled: ZARNDLL_Init, Clear, Info, Close" and the check box's mark.
std::string DescribeButtons(HWND dialog) {
    std::string enabled;
    std::string check;
    for (HWND child : Children(dialog)) {
        if (ClassOf(child) != "Button")
            continue;
        const LONG_PTR type = GetWindowLongPtrA(child, GWL_STYLE) & BS_TYPEMASK;
        if (type == BS_GROUPBOX)
            continue;
        const std::string text = WindowText(child);
        if (type == BS_AUTOCHECKBOX)
            check = (SendMessageA(child, BM_GETCHECK, 0, 0) == BST_CHECKED ? "[x] " : "[ ] ") +
                    text + "\n";
        if (IsWindowEnabled(child))
            enabled += (enabled.empty() ? "" : ", ") + text;
    }
    return "Enabled: " + enabled + "\n" + check;
}

// The last `limit` rows, one line each, columns between bars.
std::string DescribeList(HWND dialog, int listId, const char* heading, size_t limit) {
    const std::vector<ListRow> rows = ReadListRows(dialog, listId);
    std::string text = std::string(heading) + ": " + std::to_string(rows.size()) + " rows";
    const size_t first = rows.size() > limit ? rows.size() - limit : 0;
    if (first > 0)
        text += ", the last " + std::to_string(limit) + " shown";
    text += "\n";
    for (size_t row = first; row < rows.size(); ++row) {
        std::string line = " ";
        for (const std::string& cell : rows[row])
            line += " " + cell.substr(0, cell.find_last_not_of(' ') + 1) + " |";
        line.pop_back();
        text += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    }
    return text;
}

// A message box or the About box: its caption and texts, in child order, a
// text of several lines indented as one.
std::string DescribePopup(HWND dialog) {
    std::string text = "Window \"" + WindowText(dialog) + "\":\n";
    for (HWND child : Children(dialog)) {
        // An icon's "text" is its resource reference.
        const bool icon = ClassOf(child) == "Static" &&
                          (GetWindowLongPtrA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
        std::string childText = icon ? "" : WindowText(child);
        for (size_t at = childText.find('\n'); at != std::string::npos;
             at = childText.find('\n', at + 1))
            childText.insert(at + 1, "  ");
        if (!childText.empty())
            text += "  " + childText + "\n";
    }
    return text;
}

} // namespace

std::string DescribeDialog(HWND dialog) {
    if (GetDlgItem(dialog, IDC_LIST_OBSERVED) == nullptr)
        return DescribePopup(dialog);
    const std::string settings = "Settings: " + WindowText(GetDlgItem(dialog, IDC_COMBO_MODE)) +
                                 ", " + WindowText(GetDlgItem(dialog, IDC_COMBO_BITRATE)) +
                                 " bit/s, observed \"" +
                                 WindowText(GetDlgItem(dialog, IDC_EDIT_OBSERVED)) + "\"\n";
    return DescribeButtons(dialog) + settings +
           DescribeList(dialog, IDC_LIST_OBSERVED, "Observed Frames / Last Frame", 21) +
           DescribeList(dialog, IDC_LIST_TRACE, "Diagnostic Trace", 20);
}
