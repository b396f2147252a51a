// The demo of one end-to-end scenario: "ZarnAPI Demo.exe" from the scenario's
// folder below the test program's (with the simulated ZARNAPI.dll and the
// scenario's ZARNAPI.ini), driven from outside. The dialog polls on a 100 ms
// window timer in its own process, so the tests wait on real time: each wait
// polls for the expected effect up to a generous deadline and, when it does
// not come, fails saying what was awaited and what the dialog showed.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tools/remote/DemoRemote.h"
#include "tools/remote/DialogSnapshot.h"
#include "tools/remote/RemoteListView.h"

// Only a broken program keeps a test waiting this long.
constexpr DWORD kPatienceMs = 20000;

class ScenarioDemo {
  public:
    // Starts the scenario folder's demo and waits for its main dialog;
    // Dialog() is null when it did not come.
    explicit ScenarioDemo(const std::string& scenario);

    HWND Dialog() const { return m_dialog; }
    std::string Folder() const { return m_folder; }

    // Clicks the buttons in order; fails naming the first that is missing or
    // disabled.
    ::testing::AssertionResult Click(std::initializer_list<int> ids);
    // Init, Open, Download Settings, Go Online and Start Timer.
    ::testing::AssertionResult WalkToPolling();
    // Polls `condition` until it holds; fails after kPatienceMs with `what`
    // and the dialog's contents.
    template <typename Condition>
    ::testing::AssertionResult Await(const std::string& what, Condition condition) {
        if (WaitUntil(condition, kPatienceMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "waited " << kPatienceMs / 1000 << " s for " << what << "; the dialog shows:\n"
               << DescribeDialog(m_dialog);
    }
    // "Close": the program ends with exit code 0.
    ::testing::AssertionResult CloseProgram();

    std::vector<ListRow> Rows(int listId) const { return ReadListRows(m_dialog, listId); }

  private:
    DemoProcess m_process;
    std::string m_folder;
    HWND m_dialog = nullptr;
};

// A trace or observed row as the tests compare it: identifier, direction and
// data text ("AA  55  " for two bytes).
struct FrameText {
    std::string id;
    std::string direction;
    std::string data;
    bool operator==(const FrameText& other) const {
        return id == other.id && direction == other.direction && data == other.data;
    }
};
FrameText FrameOf(const ListRow& row);
void PrintTo(const FrameText& frame, std::ostream* out);
std::vector<FrameText> FramesOf(const std::vector<ListRow>& rows);
