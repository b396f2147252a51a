// Walks "ZarnAPI Demo.exe" on command, one command per line on standard input
// and one answer per line on standard output ("ok" or "fail <what>"), so that
// a test written in another language (the python-can end-to-end test of the
// socketcand server) can drive the demo while it plays a CAN tool:
//   start sockcand        the demo in bin/sockcand/, its main dialog up
//   walk                  to polling, the observed rows and Last Frame filled
//   send                  "Send CAN Frame"
//   observed 300 DEADBEEF an observed row of 300 shows these data
//   later                 the first observed row shows a later frame than now
//   close                 back to the start, then "Close"
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "tests/process/FrameText.h"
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

bool Run(DemoWalk& demo, const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "start") {
        std::string folder;
        words >> folder;
        return demo.Start(ProgramFolder() + folder + "\\");
    }
    if (verb == "walk")
        return demo.WalkToPolling() && demo.AwaitObservedRowsAndLastFrame();
    if (verb == "send")
        return demo.Click({IDC_BTN_SEND});
    if (verb == "observed") {
        std::string id;
        std::string data;
        words >> id >> data;
        return demo.Await("an observed row " + id + " with " + data, [&] {
            for (const ListRow& row : demo.Rows(IDC_LIST_OBSERVED)) {
                const FrameText frame = FrameOf(row);
                if (frame.id == id && WithoutSpaces(frame.data) == data)
                    return true;
            }
            return false;
        });
    }
    if (verb == "later") {
        const std::vector<ListRow> before = demo.Rows(IDC_LIST_OBSERVED);
        if (before.empty())
            return demo.Await("observed rows", [] { return false; });
        return demo.Await("the first observed row to show a later frame", [&] {
            const std::vector<ListRow> now = demo.Rows(IDC_LIST_OBSERVED);
            return !now.empty() && now[0][0] > before[0][0];
        });
    }
    if (verb == "close")
        return demo.WalkBackToStart() && demo.Close();
    return demo.Await("a known command instead of '" + line + "'", [] { return false; });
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
