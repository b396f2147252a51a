// Walks "ZarnAPI Demo.exe" (from this program's folder, beside the simulated
// ZARNAPI.dll) through a typical run as a user would, and records each stage:
// NN-stage.bmp, a picture of the dialog and of any box open over it, and
// NN-stage.txt, what the stage is and what the dialog shows. A second run of
// the demo, with the simulator configuration named by the second argument,
// shows the message of a failing ZARNDLL_Open. scripts/run.sh turns the
// pictures into PNGs and an animated GIF.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tools/demo_tour/ScreenCapture.h"
#include "tools/remote/DemoRemote.h"
#include "tools/remote/DialogSnapshot.h"
#include "tools/remote/RemoteListView.h"
#include "ui/resource.h"

namespace {

// Only a broken program keeps the tour waiting this long.
constexpr DWORD kPatienceMs = 20000;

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

bool Fail(const char* what) {
    std::fprintf(stderr, "demo_tour: %s\n", what);
    return false;
}

bool Click(HWND dialog, int id, const char* name) {
    if (ClickControl(dialog, id))
        return true;
    std::fprintf(stderr, "demo_tour: \"%s\" is not there or not enabled\n", name);
    return false;
}

// Whether any row of the list shows identifier `id` in direction `direction`.
bool ListShows(HWND dialog, int listId, const char* id, const char* direction) {
    for (const ListRow& row : ReadListRows(dialog, listId))
        if (row.size() > 3 && row[1] == id && row[3] == direction)
            return true;
    return false;
}

// Three observed rows with a time each, then the Last Frame row.
bool ObservedRowsFilled(HWND dialog) {
    const auto rows = ReadListRows(dialog, IDC_LIST_OBSERVED);
    if (rows.size() != 4 || rows[3].size() < 6 || rows[3][5] != "Last Frame")
        return false;
    for (const ListRow& row : rows)
        if (row[0].empty())
            return false;
    return true;
}

HWND StartDemo(DemoProcess& demo) {
    if (!demo.Start(ProgramFolder() + "ZarnAPI Demo.exe")) {
        Fail("cannot start \"ZarnAPI Demo.exe\"");
        return nullptr;
    }
    HWND dialog = demo.WaitForMainDialog(kPatienceMs);
    if (dialog == nullptr) {
        Fail("the main dialog did not appear");
        return nullptr;
    }
    return dialog;
}

bool EndDemo(DemoProcess& demo, HWND dialog) {
    PostMessageA(dialog, WM_COMMAND, IDOK, 0); // "Close"
    return demo.WaitForExit(kPatienceMs) == 0 || Fail("the demo did not end cleanly");
}

bool TypicalRun(Tour& tour) {
    DemoProcess demo;
    HWND dialog = StartDemo(demo);
    if (dialog == nullptr ||
        !tour.Record("start", "The program has started: the library is not initialised yet.",
                     dialog) ||
        !Click(dialog, IDC_BTN_INIT, "ZARNDLL_Init") ||
        !tour.Record("init", "ZARNDLL_Init: the library is initialised.", dialog) ||
        !Click(dialog, IDC_BTN_OPEN, "ZARNDLL_Open") ||
        !tour.Record("open", "ZARNDLL_Open: the interface is open.", dialog) ||
        !Click(dialog, IDC_BTN_DOWNLOAD, "Download Settings") ||
        !tour.Record("download",
                     "Download Settings: bus mode, bit rate and the observed identifiers "
                     "10A, 200 and 300 are handed to the library.",
                     dialog) ||
        !Click(dialog, IDC_BTN_ONLINE, "Go Online") ||
        !tour.Record("online", "Go Online: the interface is on the simulated bus.", dialog) ||
        !Click(dialog, IDC_BTN_TIMER, "Start Timer"))
        return false;
    if (!WaitUntil([&] { return ObservedRowsFilled(dialog); }, kPatienceMs))
        return Fail("polling did not fill the observed rows and the Last Frame row");
    if (!tour.Record("polling",
                     "Start Timer: every 100 ms a fetch rewrites the observed rows and the Last "
                     "Frame row with what the virtual nodes send.",
                     dialog) ||
        !Click(dialog, IDC_CHECK_PERIODIC, "Periodic Request"))
        return false;
    if (!WaitUntil([&] { return ListShows(dialog, IDC_LIST_TRACE, "541", "Rx"); }, kPatienceMs))
        return Fail("the periodic request's answers did not reach the trace");
    if (!tour.Record("periodic",
                     "Periodic request on: every 2 s the request on 101 (Tx) and the control "
                     "units' answers (541, 542, 543) replace the trace as one buffered sequence.",
                     dialog) ||
        !Click(dialog, IDC_BTN_SEND, "Send CAN Frame"))
        return false;
    if (!WaitUntil([&] { return ListShows(dialog, IDC_LIST_TRACE, "123", "Tx"); }, kPatienceMs))
        return Fail("the frame sent did not appear in the trace");
    if (!tour.Record("send", "Send CAN Frame: the transmit frame 123 is appended to the trace.",
                     dialog))
        return false;

    PostMessageA(dialog, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    HWND about = demo.WaitForDialog("About ZarnAPI Demo", kPatienceMs);
    if (about == nullptr)
        return Fail("the About box did not open");
    if (!tour.Record("about", "The About box, from the system menu; the poll goes on behind it.",
                     dialog, about))
        return false;
    PostMessageA(about, WM_COMMAND, IDOK, 0);
    if (!WaitUntil([&] { return !IsWindow(about); }, kPatienceMs))
        return Fail("the About box did not close");

    return Click(dialog, IDC_BTN_OFFLINE, "Go Offline") &&
           tour.Record("offline", "Go Offline: the lists keep what they showed last.", dialog) &&
           Click(dialog, IDC_BTN_CLOSE, "ZARNDLL_Close") &&
           tour.Record("close", "ZARNDLL_Close: the interface is closed.", dialog) &&
           Click(dialog, IDC_BTN_DEINIT, "ZARNDLL_Deinit") &&
           tour.Record("deinit", "ZARNDLL_Deinit: the library is released, as at the start.",
                       dialog) &&
           EndDemo(demo, dialog);
}

// The demo again, with a simulator configured to refuse ZARNDLL_Open.
bool OpenFailure(Tour& tour, const char* configPath) {
    SetEnvironmentVariableA("ZARNAPI_SIM_CONFIG", configPath);
    DemoProcess demo;
    HWND dialog = StartDemo(demo);
    SetEnvironmentVariableA("ZARNAPI_SIM_CONFIG", nullptr);
    if (dialog == nullptr || !Click(dialog, IDC_BTN_INIT, "ZARNDLL_Init"))
        return false;
    // Posted: the click returns only when its message box is closed.
    PostMessageA(GetDlgItem(dialog, IDC_BTN_OPEN), BM_CLICK, 0, 0);
    HWND box = demo.WaitForMessageBox(kPatienceMs);
    if (box == nullptr)
        return Fail("the open-failure message did not appear");
    if (!tour.Record("open-failure",
                     "A simulator configured with open_status = 1: ZARNDLL_Open fails and the "
                     "program says so; the interface stays initialised.",
                     dialog, box))
        return false;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    if (!WaitUntil([&] { return !IsWindow(box); }, kPatienceMs))
        return Fail("the open-failure message did not close");
    return Click(dialog, IDC_BTN_DEINIT, "ZARNDLL_Deinit") && EndDemo(demo, dialog);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: demo_tour OUTPUT-FOLDER OPEN-FAILURE-CONFIG\n");
        return 2;
    }
    Tour tour(argv[1]);
    return TypicalRun(tour) && OpenFailure(tour, argv[2]) ? 0 : 1;
}
