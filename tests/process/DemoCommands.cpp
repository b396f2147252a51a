// Walks "ZarnAPI Demo.exe" on command, one command per line on standard input
// and one answer per line on standard output ("ok" or "fail <what>"), so that
// a test written in another language (the python-can end-to-end test of the
// socketcand server) can drive the demo while it plays a CAN tool:
//   start sockcand [ARGS] the demo in bin/sockcand/ with ARGS on its command
//                         line (e.g. "/log bus.log", a file in that folder),
//                         its main dialog up
//   open-fails            Init, then Open fails: the demo's message box shown and closed
//   walk [ID ...]         to polling; with identifiers, until the observed
//                         rows of those show frames and the Last Frame row too
//   send                  "Send CAN Frame"
//   timer                 "Start Timer" / "Stop Timer": polling off and on again
//   observed 300 DEADBEEF an observed row of 300 (not the Last Frame row) shows these data
//   later                 the first observed row shows a later frame than now
//   periodic              switches the periodic request (its check box)
//   trace 101:Tx 541:Rx   the trace shows exactly these rows (identifier and direction;
//                         with a third part, 541:Rx:810301002F, the data too)
//   close                 back to the start, then "Close"
//   end                   "Close" as the dialog stands (online: the library left open);
//                         the program ends with exit code 0
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/DemoWalk.h"
#include "ui/resource.h"

namespace {

std::string WithoutSpaces(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ')
            out.push_back(c);
    return out;
}

std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// Init, then Open, which fails with its message.
bool OpenFails(DemoWalk& demo) {
    return demo.Click({IDC_BTN_INIT}) && demo.OpenRefused([&](HWND box) {
        const std::string text = WindowText(GetDlgItem(box, 0xFFFF));
        return text.find("could not be established") != std::string::npos ||
               demo.Fail("the message of a failed Open instead of \"" + text + "\"");
    });
}

bool Run(DemoWalk& demo, const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "start") {
        std::string folder;
        std::string arguments;
        words >> folder;
        std::getline(words >> std::ws, arguments);
        return demo.Start(ProgramFolder() + folder + "\\", arguments);
    }
    if (verb == "walk") {
        std::vector<std::string> identifiers;
        for (std::string id; words >> id;)
            identifiers.push_back(id);
        return demo.WalkToPolling() &&
               (identifiers.empty() || demo.AwaitObservedRowsAndLastFrame(identifiers));
    }
    if (verb == "open-fails")
        return OpenFails(demo);
    if (verb == "send")
        return demo.Click({IDC_BTN_SEND});
    if (verb == "timer")
        return demo.Click({IDC_BTN_TIMER});
    if (verb == "observed") {
        std::string id;
        std::string data;
        words >> id >> data;
        return demo.Await("an observed row " + id + " with " + data, [&] {
            for (const ShownRow& row : demo.Rows(IDC_LIST_OBSERVED))
                if (row.remark.empty() && row.id == id && WithoutSpaces(row.data) == data)
                    return true;
            return false;
        });
    }
    if (verb == "later") {
        const std::vector<ShownRow> before = demo.Rows(IDC_LIST_OBSERVED);
        if (before.empty())
            return demo.Fail("no observed rows");
        return demo.Await("the first observed row to show a later frame", [&] {
            const std::vector<ShownRow> now = demo.Rows(IDC_LIST_OBSERVED);
            return !now.empty() && now[0].time > before[0].time;
        });
    }
    if (verb == "periodic")
        return demo.Click({IDC_CHECK_PERIODIC});
    if (verb == "trace") {
        std::vector<std::string> expected;
        for (std::string row; words >> row;)
            expected.push_back(row);
        return demo.Await("trace rows " + line.substr(6), [&] {
            const std::vector<ShownRow> rows = demo.Rows(IDC_LIST_TRACE);
            if (rows.size() != expected.size())
                return false;
            for (size_t i = 0; i < rows.size(); ++i) {
                std::string shown = rows[i].id + ":" + rows[i].direction;
                if (std::count(expected[i].begin(), expected[i].end(), ':') == 2)
                    shown += ":" + WithoutSpaces(rows[i].data);
                if (shown != expected[i])
                    return false;
            }
            return true;
        });
    }
    if (verb == "close")
        return demo.WalkBackToStart() && demo.Close();
    if (verb == "end")
        return demo.Close();
    return demo.Fail("an unknown command '" + line + "'");
}

} // namespace

int main() {
    DemoWalk demo;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty())
            continue;
        if (Run(demo, line))
            std::cout << "ok" << std::endl;
        else
            std::cout << "fail " << OneLine(demo.Failure()) << std::endl;
    }
    return 0;
}
