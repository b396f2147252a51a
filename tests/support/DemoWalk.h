// The one way every program that drives "ZarnAPI Demo.exe" from outside walks
// it: start it from a folder, wait for its main dialog, click through the
// lifecycle, wait for the lists to fill, end it with "Close". Each step
// returns false on failure and leaves in Failure() what did not happen and
// what the dialog showed, for a test's assertion or a tool's message:
//   DemoWalk demo;
//   ASSERT_TRUE(demo.Start(ProgramFolder() + "withsim\\")) << demo.Failure();
//   ASSERT_TRUE(demo.WalkToPolling()) << demo.Failure();
//   EXPECT_TRUE(demo.AwaitObservedRowsAndLastFrame(kStartUpObserved)) << demo.Failure();
//   for (const ShownRow& row : demo.Rows(IDC_LIST_TRACE)) ... row.id, row.data ...
//   EXPECT_TRUE(demo.Close()) << demo.Failure();
#pragma once

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/DemoRemote.h"
#include "tests/support/DialogSnapshot.h"
#include "tests/support/RemoteListView.h"
#include "tests/support/ShownRow.h"

// The dialog polls on a 100 ms window timer in its own process, so every wait
// is on real time; only a broken program keeps a walk waiting this long (the
// build's ZARN_PATIENCE_SECONDS, which the python-can tests use too).
constexpr DWORD kPatienceMs = ZARN_PATIENCE_SECONDS * 1000;

// The observed identifiers of the dialog's start-up text "10A,200,300".
inline const std::vector<std::string> kStartUpObserved = {"10A", "200", "300"};

class DemoWalk {
  public:
    // Called after each click of a walk with the control clicked; false stops
    // the walk.
    using AfterClick = std::function<bool(int id)>;

    // Starts "ZarnAPI Demo.exe" in `folder` (with its closing backslash), its
    // own folder as current directory, and waits for its main dialog.
    bool Start(const std::string& folder, const std::string& arguments = "");

    // Clicks the controls in order; fails at the first missing or disabled one.
    bool Click(std::initializer_list<int> ids, const AfterClick& after = nullptr);
    // Init, Open, Download Settings, Go Online and Start Timer.
    bool WalkToPolling(const AfterClick& after = nullptr);
    // Go Offline, Close and De-init: back to the start.
    bool WalkBackToStart(const AfterClick& after = nullptr);

    // Polls `condition` until it holds; fails after kPatienceMs naming `what`.
    template <typename Condition> bool Await(const std::string& what, Condition condition) {
        return WaitUntil(condition, kPatienceMs) ||
               Fail("waited " + std::to_string(kPatienceMs / 1000) + " s for " + what);
    }
    // Waits until the list `listId` has at least `rows` rows.
    bool AwaitRows(int listId, int rows);
    // Waits for the observed list to show a frame (a time) in a row of each of
    // `identifiers`, in their order, and the Last Frame row below them, with
    // no other row.
    bool AwaitObservedRowsAndLastFrame(const std::vector<std::string>& identifiers);

    // Open, with a library that refuses it: the click is posted (the message
    // box it shows would hold a sent one until it closed), the box waited for
    // and handed to `shown` (its text read, a picture taken; false fails the
    // step), then closed.
    bool OpenRefused(const std::function<bool(HWND box)>& shown);

    // "Close" on the main dialog: the program ends with exit code 0.
    bool Close();

    HWND Dialog() const { return m_dialog; }
    std::vector<ShownRow> Rows(int listId) const {
        return ShownRowsOf(ReadListRows(m_dialog, listId));
    }
    DemoProcess& Process() { return m_process; }
    // What the last failed step missed, with the dialog's contents.
    const std::string& Failure() const { return m_failure; }
    // Records what did not happen, with what the dialog shows; false.
    bool Fail(const std::string& what);

  private:
    DemoProcess m_process;
    HWND m_dialog = nullptr;
    std::string m_failure;
};
