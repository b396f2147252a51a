// Walks "ZarnAPI Demo.exe" (from this program's folder, beside the simulated
// ZARNAPI.dll) through a typical run as a user would, and records each stage:
// NN-stage.bmp, a picture of the dialog and of any box open over it, and
// NN-stage.txt, what the stage is and what the dialog shows. A second run of
// the demo, with the simulator configuration named by the second argument,
// shows the message of a failing ZARNDLL_Open. A third, with the configuration
// named by the third argument, serves the bus over socketcand to a python-can
// script that scripts/run.sh started (socketcand_tour.py): its frame shows in
// an observed row, and what it read of Send CAN Frame in the file named by the
// fourth argument. A last pair of demos shares one bus: demo A serves its
// virtual bus (the fifth argument's configuration), demo B's library joins it
// as a socketcand client (the sixth's), side by side. scripts/run.sh turns the
// pictures into PNGs and an animated GIF.
#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>

#include "tests/support/DemoWalk.h"
#include "tools/demo_tour/ScreenCapture.h"
#include "ui/resource.h"

namespace {

class Tour {
  public:
    explicit Tour(std::string folder) : m_folder(std::move(folder)) {}

    // Saves the next stage's picture and text; the picture covers the dialog
    // and `popup`, when one is open over it.
    bool Record(const char* name, const char* title, HWND dialog, HWND popup = nullptr) {
        // Let the demo paint what the last step changed.
        Sleep(300);
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, kPatienceMs, &ignored);

        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%02d-", ++m_stage);
        const std::string path = m_folder + "\\" + prefix + name;
        RECT area;
        GetWindowRect(dialog, &area);
        std::string text = std::string(title) + "\n\n" + DescribeDialog(dialog);
        if (popup != nullptr) {
            RECT popupArea;
            GetWindowRect(popup, &popupArea);
            UnionRect(&area, &area, &popupArea);
            text += "\n" + DescribeDialog(popup);
        }
        FILE* file = std::fopen((path + ".txt").c_str(), "w");
        const bool written = file != nullptr && std::fputs(text.c_str(), file) >= 0;
        if (file != nullptr)
            std::fclose(file);
        if (!written || !SaveScreenArea(area, path + ".bmp")) {
            std::fprintf(stderr, "demo_tour: cannot save %s.bmp and .txt\n", path.c_str());
            return false;
        }
        std::printf("%s%s: %s\n", prefix, name, title);
        std::fflush(stdout);
        return true;
    }

  private:
    std::string m_folder;
    int m_stage = 0;
};

bool Fail(const std::string& what) {
    std::fprintf(stderr, "demo_tour: %s\n", what.c_str());
    return false;
}

// Whether any row of the list shows identifier `id` in direction `direction`.
bool ListShows(const DemoWalk& demo, int listId, const char* id, const char* direction) {
    for (const ShownRow& row : demo.Rows(listId))
        if (row.id == id && row.direction == direction)
            return true;
    return false;
}

// The stage each lifecycle click leads to; Start Timer's is recorded once the
// poll has filled the lists.
struct Stage {
    int id;
    const char* name;
    const char* title;
};
const Stage kLifecycleStages[] = {
    {IDC_BTN_INIT, "init", "ZARNDLL_Init: the library is initialised."},
    {IDC_BTN_OPEN, "open", "ZARNDLL_Open: the interface is open."},
    {IDC_BTN_DOWNLOAD, "download",
     "Download Settings: bus mode, bit rate and the observed identifiers 10A, 200 and 300 are "
     "handed to the library."},
    {IDC_BTN_ONLINE, "online", "Go Online: the interface is on the simulated bus."},
    {IDC_BTN_OFFLINE, "offline", "Go Offline: the lists keep what they showed last."},
    {IDC_BTN_CLOSE, "close", "ZARNDLL_Close: the interface is closed."},
    {IDC_BTN_DEINIT, "deinit", "ZARNDLL_Deinit: the library is released, as at the start."},
};

// Records the stage of the control just clicked, if it has one.
DemoWalk::AfterClick RecordStages(Tour& tour, const DemoWalk& demo) {
    return [&tour, &demo](int id) {
        for (const Stage& stage : kLifecycleStages)
            if (stage.id == id)
                return tour.Record(stage.name, stage.title, demo.Dialog());
        return true;
    };
}

bool TypicalRun(Tour& tour) {
    DemoWalk demo;
    if (!demo.Start(ProgramFolder()))
        return Fail(demo.Failure());
    if (!tour.Record("start", "The program has started: the library is not initialised yet.",
                     demo.Dialog()))
        return false;
    if (!demo.WalkToPolling(RecordStages(tour, demo)))
        return Fail(demo.Failure());
    if (!demo.AwaitObservedRowsAndLastFrame(kStartUpObserved))
        return Fail(demo.Failure());
    if (!tour.Record("polling",
                     "Start Timer: every 100 ms a fetch rewrites the observed rows and the Last "
                     "Frame row with what the virtual nodes send.",
                     demo.Dialog()))
        return false;
    if (!demo.Click({IDC_CHECK_PERIODIC}) ||
        !demo.Await("the periodic request's answers in the trace",
                    [&] { return ListShows(demo, IDC_LIST_TRACE, "541", "Rx"); }))
        return Fail(demo.Failure());
    if (!tour.Record("periodic",
                     "Periodic request on: every 2 s the request on 101 (Tx) and the control "
                     "units' answers (541, 542, 543) replace the trace as one buffered sequence.",
                     demo.Dialog()))
        return false;
    if (!demo.Click({IDC_BTN_SEND}) || !demo.Await("the frame sent in the trace", [&] {
            return ListShows(demo, IDC_LIST_TRACE, "123", "Tx");
        }))
        return Fail(demo.Failure());
    if (!tour.Record("send", "Send CAN Frame: the transmit frame 123 is appended to the trace.",
                     demo.Dialog()))
        return false;

    PostMessageA(demo.Dialog(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    HWND about = demo.Process().WaitForDialog("About ZarnAPI Demo", kPatienceMs);
    if (about == nullptr)
        return Fail("the About box did not open");
    if (!tour.Record("about", "The About box, from the system menu; the poll goes on behind it.",
                     demo.Dialog(), about))
        return false;
    PostMessageA(about, WM_COMMAND, IDOK, 0);
    if (!WaitUntil([&] { return !IsWindow(about); }, kPatienceMs))
        return Fail("the About box did not close");

    if (!demo.WalkBackToStart(RecordStages(tour, demo)) || !demo.Close())
        return Fail(demo.Failure());
    return true;
}

// The demo again, with a simulator configured to refuse ZARNDLL_Open.
bool OpenFailure(Tour& tour, const char* configPath) {
    SetEnvironmentVariableA("ZARNAPI_SIM_CONFIG", configPath);
    DemoWalk demo;
    const bool started = demo.Start(ProgramFolder());
    SetEnvironmentVariableA("ZARNAPI_SIM_CONFIG", nullptr);
    if (!started || !demo.Click({IDC_BTN_INIT}) || !demo.OpenRefused([&](HWND box) {
            return tour.Record("open-failure",
                               "A simulator configured with open_status = 1: ZARNDLL_Open fails "
                               "and the program says so; the interface stays initialised.",
                               demo.Dialog(), box) ||
                   demo.Fail("the open-failure picture was not recorded");
        }))
        return Fail(demo.Failure());
    if (!demo.Click({IDC_BTN_DEINIT}) || !demo.Close())
        return Fail(demo.Failure());
    return true;
}

// The file's first line; empty while it does not exist.
std::string FirstLine(const char* path) {
    std::string line;
    if (FILE* file = std::fopen(path, "r")) {
        char buffer[256];
        if (std::fgets(buffer, sizeof buffer, file) != nullptr)
            line = buffer;
        std::fclose(file);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// The demo with the bus served over socketcand to the python-can script.
bool CanToolOnTheBus(Tour& tour, const char* configPath, const char* reportPath) {
    SetEnvironmentVariableA("ZARNAPI_SIM_CONFIG", configPath);
    DemoWalk demo;
    const bool started = demo.Start(ProgramFolder());
    SetEnvironmentVariableA("ZARNAPI_SIM_CONFIG", nullptr);
    if (!started || !demo.WalkToPolling())
        return Fail(demo.Failure());
    const auto scriptFrameShown = [&] {
        for (const ShownRow& row : demo.Rows(IDC_LIST_OBSERVED))
            if (row.id == "300" && row.data == "CA  FE  12  34  ")
                return true;
        return false;
    };
    if (!demo.Await("the python-can script's 300 CA FE 12 34 in the observed row",
                    scriptFrameShown) ||
        !demo.Click({IDC_BTN_SEND}) || !demo.Await("the script's report of frame 123", [&] {
            return !FirstLine(reportPath).empty();
        }))
        return Fail(demo.Failure());
    const std::string title =
        "socketcand = 127.0.0.1:29536 in ZARNAPI.ini: a python-can script on this machine put "
        "300 CA FE 12 34 on the bus (observed row 300), and after Send CAN Frame: " +
        FirstLine(reportPath) + ".";
    if (!tour.Record("socketcand", title.c_str(), demo.Dialog()))
        return false;
    if (!demo.WalkBackToStart() || !demo.Close())
        return Fail(demo.Failure());
    return true;
}

// A demo started with the simulator configuration at configPath.
bool StartWith(DemoWalk& demo, const char* configPath) {
    SetEnvironmentVariableA("ZARNAPI_SIM_CONFIG", configPath);
    const bool started = demo.Start(ProgramFolder());
    SetEnvironmentVariableA("ZARNAPI_SIM_CONFIG", nullptr);
    return started || Fail(demo.Failure());
}

// Two demos side by side on one bus: A serves its virtual bus, B's library
// joins it; B's rows show A's virtual nodes.
bool TwoDemosOnOneBus(Tour& tour, const char* servingConfig, const char* joinedConfig) {
    DemoWalk a;
    DemoWalk b;
    if (!StartWith(a, servingConfig) || !a.WalkToPolling() || !StartWith(b, joinedConfig))
        return Fail(a.Failure() + b.Failure());
    RECT area;
    GetWindowRect(a.Dialog(), &area);
    SetWindowPos(a.Dialog(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SetWindowPos(b.Dialog(), nullptr, area.right - area.left, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    if (!b.WalkToPolling() || !b.AwaitObservedRowsAndLastFrame(kStartUpObserved))
        return Fail(b.Failure());
    if (!tour.Record("two-demos",
                     "Two demos on one bus: the left one's library serves its virtual bus "
                     "(socketcand = 127.0.0.1:29537), the right one's joins it "
                     "(socketcand_remote = 127.0.0.1:29537, socketcand_remote_bus = zarn0) and "
                     "shows the left one's virtual nodes in its observed rows.",
                     a.Dialog(), b.Dialog()))
        return false;
    if (!b.WalkBackToStart() || !b.Close() || !a.WalkBackToStart() || !a.Close())
        return Fail(a.Failure() + b.Failure());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: demo_tour OUTPUT-FOLDER OPEN-FAILURE-CONFIG "
                             "SOCKETCAND-CONFIG SOCKETCAND-REPORT SERVING-CONFIG JOINED-CONFIG\n");
        return 2;
    }
    Tour tour(argv[1]);
    return TypicalRun(tour) && OpenFailure(tour, argv[2]) &&
                   CanToolOnTheBus(tour, argv[3], argv[4]) &&
                   TwoDemosOnOneBus(tour, argv[5], argv[6])
               ? 0
               : 1;
}
