// A candump log replayed once in place of the virtual nodes (replay/): the
// demo, told to observe the log's standard identifiers, ends up showing each
// one's last frame of the log, and the log's last frame in the Last Frame row.
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/process/FrameText.h"
#include "tests/support/DemoWalk.h"
#include "ui/resource.h"

namespace {

// Position of 125000, the rate of the log's bus, in the bit-rate list.
constexpr int kItem125000 = 11;

// What the log should leave on the screen, read from the log itself.
struct LogOutcome {
    std::vector<std::string> observed; // {"0F1", "2A5", "7DF"}: standard ids, first seen first
    std::map<std::string, std::string> lastData; // id -> data text of its last frame
    FrameText lastFrame;                         // the last standard frame
};

// "(1700000000.010000) can0 2A5#A0A1" -> id "2A5", data "A0  A1  ". Extended
// identifiers (eight digits) are left out: the list shows only 11 bits of them.
LogOutcome ReadLog(const std::string& path) {
    LogOutcome outcome;
    std::ifstream log(path);
    std::string stamp, bus, frame;
    while (log >> stamp >> bus >> frame) {
        const std::string id = frame.substr(0, frame.find('#'));
        if (id.size() != 3)
            continue;
        std::string data;
        for (size_t at = id.size() + 1; at + 1 < frame.size(); at += 2)
            data += frame.substr(at, 2) + "  ";
        if (outcome.lastData.count(id) == 0)
            outcome.observed.push_back(id);
        outcome.lastData[id] = data;
        outcome.lastFrame = {id, "Rx", data};
    }
    return outcome;
}

TEST(ReplayTest, TheLogsIdentifiersAndLastFramesAppear) {
    DemoWalk demo;
    ASSERT_TRUE(demo.Start(ProgramFolder() + "replay\\")) << demo.Failure();
    const LogOutcome log = ReadLog(ProgramFolder() + "replay\\replay.log");
    ASSERT_GE(log.lastData.size(), 2u) << "replay.log has too few standard frames";

    ASSERT_TRUE(demo.Click({IDC_BTN_INIT, IDC_BTN_OPEN})) << demo.Failure();
    std::string observedText;
    for (const std::string& id : log.observed)
        observedText += (observedText.empty() ? "" : ",") + id;
    ASSERT_TRUE(SetControlText(demo.Dialog(), IDC_EDIT_OBSERVED, observedText));
    ASSERT_TRUE(SelectComboItem(demo.Dialog(), IDC_COMBO_BITRATE, kItem125000));
    ASSERT_TRUE(demo.Click({IDC_BTN_DOWNLOAD, IDC_BTN_ONLINE, IDC_BTN_TIMER})) << demo.Failure();

    // Each observed row at its identifier's last frame of the log, the Last
    // Frame row at the log's last frame.
    ASSERT_TRUE(demo.AwaitObservedRowsAndLastFrame(log.observed)) << demo.Failure();
    auto logShown = [&] {
        const std::vector<ShownRow> rows = demo.Rows(IDC_LIST_OBSERVED);
        if (rows.size() != log.observed.size() + 1)
            return false;
        for (size_t row = 0; row < log.observed.size(); ++row)
            if (rows[row].data != log.lastData.at(log.observed[row]))
                return false;
        return FrameOf(rows.back()) == log.lastFrame;
    };
    EXPECT_TRUE(demo.Await("the log's last frames in the observed and Last Frame rows", logShown))
        << demo.Failure();

    ASSERT_TRUE(demo.WalkBackToStart()) << demo.Failure();
    EXPECT_TRUE(demo.Close()) << demo.Failure();
}

} // namespace
