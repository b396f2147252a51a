#include "tests/support/DemoWalk.h"

#include "ui/resource.h"

bool DemoWalk::Start(const std::string& folder, const std::string& arguments) {
    if (!m_process.Start(folder + "ZarnAPI Demo.exe", arguments))
        return Fail("cannot start " + folder + "ZarnAPI Demo.exe");
    m_dialog = m_process.WaitForMainDialog(kPatienceMs);
    if (m_dialog != nullptr)
        return true;
    // Whatever came in its place, a message box most likely, says why.
    const HWND other = m_process.WaitForDialog("", 0);
    m_failure = "the main dialog of " + folder + "ZarnAPI Demo.exe did not appear within " +
                std::to_string(kPatienceMs / 1000) + " s";
    if (other != nullptr)
        m_failure += "; the program shows:\n" + DescribeDialog(other);
    return false;
}

bool DemoWalk::Click(std::initializer_list<int> ids, const AfterClick& after) {
    for (int id : ids) {
        if (!ClickControl(m_dialog, id))
            return Fail("control " + std::to_string(id) + " (\"" +
                        WindowText(GetDlgItem(m_dialog, id)) + "\") is missing or disabled");
        if (after && !after(id))
            return false;
    }
    return true;
}

bool DemoWalk::WalkToPolling(const AfterClick& after) {
    return Click({IDC_BTN_INIT, IDC_BTN_OPEN, IDC_BTN_DOWNLOAD, IDC_BTN_ONLINE, IDC_BTN_TIMER},
                 after);
}

bool DemoWalk::WalkBackToStart(const AfterClick& after) {
    return Click({IDC_BTN_OFFLINE, IDC_BTN_CLOSE, IDC_BTN_DEINIT}, after);
}

bool DemoWalk::AwaitRows(int listId, int rows) {
    return Await(std::to_string(rows) + " rows in list " + std::to_string(listId),
                 [&] { return ListRowCount(m_dialog, listId) >= rows; });
}

bool DemoWalk::AwaitObservedRowsAndLastFrame(const std::vector<std::string>& identifiers) {
    std::string what = "a frame in the observed rows";
    for (const std::string& id : identifiers)
        what += " " + id;
    auto filled = [&] {
        const std::vector<ShownRow> rows = Rows(IDC_LIST_OBSERVED);
        if (rows.size() != identifiers.size() + 1)
            return false;
        for (size_t i = 0; i < identifiers.size(); ++i)
            if (rows[i].id != identifiers[i] || rows[i].time.empty() || !rows[i].remark.empty())
                return false;
        return rows.back().remark == "Last Frame" && !rows.back().time.empty();
    };
    return Await(what + " and the Last Frame row below them", filled);
}

bool DemoWalk::OpenRefused(const std::function<bool(HWND box)>& shown) {
    HWND open = GetDlgItem(m_dialog, IDC_BTN_OPEN);
    if (open == nullptr || !IsWindowEnabled(open))
        return Fail("Open is missing or disabled");
    PostMessageA(open, BM_CLICK, 0, 0);
    HWND box = m_process.WaitForMessageBox(kPatienceMs);
    if (box == nullptr)
        return Fail("waited " + std::to_string(kPatienceMs / 1000) +
                    " s for the message box of a refused Open");
    const bool seen = shown(box);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    if (!WaitUntil([&] { return !IsWindow(box); }, kPatienceMs))
        return Fail("the message box of a refused Open did not close");
    return seen;
}

bool DemoWalk::Close() {
    PostMessageA(m_dialog, WM_COMMAND, IDOK, 0);
    const long code = m_process.WaitForExit(kPatienceMs);
    if (code == 0)
        return true;
    m_failure = code == -1 ? "the program did not end after \"Close\""
                           : "the program ended with exit code " + std::to_string(code);
    return false;
}

bool DemoWalk::Fail(const std::string& what) {
    m_failure = what;
    if (m_dialog != nullptr)
        m_failure += "; the dialog shows:\n" + DescribeDialog(m_dialog);
    return false;
}
