#include "tests/e2e/E2eSupport.h"

#include <ostream>

#include "ui/resource.h"

ScenarioDemo::ScenarioDemo(const std::string& scenario)
    : m_folder(ProgramFolder() + scenario + "\\") {
    if (!m_process.Start(m_folder + "ZarnAPI Demo.exe")) {
        ADD_FAILURE() << "cannot start " << m_folder << "ZarnAPI Demo.exe";
        return;
    }
    m_dialog = m_process.WaitForMainDialog(kPatienceMs);
    if (m_dialog == nullptr)
        ADD_FAILURE() << "the main dialog of " << scenario << " did not appear within "
                      << kPatienceMs / 1000 << " s";
}

::testing::AssertionResult ScenarioDemo::Click(std::initializer_list<int> ids) {
    for (int id : ids) {
        if (!ClickControl(m_dialog, id))
            return ::testing::AssertionFailure()
                   << "control " << id << " is missing or disabled; the dialog shows:\n"
                   << DescribeDialog(m_dialog);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ScenarioDemo::WalkToPolling() {
    return Click({IDC_BTN_INIT, IDC_BTN_OPEN, IDC_BTN_DOWNLOAD, IDC_BTN_ONLINE, IDC_BTN_TIMER});
}

::testing::AssertionResult ScenarioDemo::CloseProgram() {
    PostMessageA(m_dialog, WM_COMMAND, IDOK, 0);
    const long code = m_process.WaitForExit(kPatienceMs);
    if (code == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << (code == -1 ? "the program did not end after \"Close\""
                          : "the program ended with exit code " + std::to_string(code));
}

FrameText FrameOf(const ListRow& row) {
    return row.size() < 5 ? FrameText{} : FrameText{row[1], row[3], row[4]};
}

void PrintTo(const FrameText& frame, std::ostream* out) {
    *out << frame.id << ' ' << frame.direction << " \"" << frame.data << '"';
}

std::vector<FrameText> FramesOf(const std::vector<ListRow>& rows) {
    std::vector<FrameText> frames;
    for (const ListRow& row : rows)
        frames.push_back(FrameOf(row));
    return frames;
}
