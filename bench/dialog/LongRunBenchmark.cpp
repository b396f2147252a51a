// Grows the trace list far past its bound and prints what a fetch costs and
// how much memory the process holds, for the real dialog and for a plain Win32
// dialog that makes the same list-view calls without a bound (the program as
// it was before the bound), both in one child process taking turns fetch by
// fetch, so that their times saw the same machine (--separate: each in a child
// of its own, so that the memory figures are its alone). Every fetch is the maximal one of the
// drawing benchmark: the Last Frame row, 17 + 3 observed updates and 13
// direct trace frames. Prints figures; not a test.
//
//   cd build/win64/bench/dialog/bin && xvfb-run -a ../../../../../scripts/wine-run.sh
//   long_run_benchmark.exe [--separate] [APPENDED-ROWS]   (default 200000)
//   long_run_benchmark.exe --steps             (a minimised fetch step by step)
//
// Per child, ms per fetch (the fetch and the pump after it) with the dialog
// minimised while it grows: median, 99th percentile and slowest of every
// fetch, and of the fetches that take the list past its bound (those after
// 100,000 appended rows); then the mean and slowest of a thousand fetches
// visible; the working set at the start, every 25,000 rows and at the end;
// the trace list's rows at the end.
#include <windows.h>

#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zarnapi/ZarnApi.h"
#include "control/ZarnApiLoader.h"
#include "monitor/OnlineBufferBuilder.h"
#include "monitor/OnlineDataReader.h"
#include "monitor/OnlineView.h"
#include "monitor/RowText.h"
#include "tests/dialog/RecordingLibrary.h"
#include "bench/dialog/BenchSupport.h"
#include "ui/DemoDlg.h"

namespace {

constexpr int kTraceFramesPerFetch = static_cast<int>(online_data::kMaxTraceFrames);
constexpr int kWindow = 1000; // fetches averaged at the start and the end

CWinApp g_app("ZarnAPI Demo");

size_t WorkingSetKb() {
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    return memory.WorkingSetSize / 1024;
}

int Rows(HWND list) {
    return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
}

void SetText(HWND list, int row, int column, const std::string& text) {
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text.c_str());
    SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

int Append(HWND list, const std::string& text) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = Rows(list);
    item.pszText = const_cast<char*>(text.c_str());
    return static_cast<int>(
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

// A dialog of the same template with no program behind it: the lists are set
// up as the demo sets them up and written with the calls the demo makes for a
// fetch, the trace list with its redrawing stopped.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

struct PlainDialog {
    HWND dialog, observed, trace;

    PlainDialog() {
        dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_MAIN), nullptr,
                                    PlainDialogProc, 0);
        observed = GetDlgItem(dialog, IDC_LIST_OBSERVED);
        trace = GetDlgItem(dialog, IDC_LIST_TRACE);
        const char* const headings[] = {"Time", "ID", "Format", "Rx/Tx", "Data", "Remark"};
        const int widths[] = {80, 35, 50, 50, 170, 70};
        for (HWND list : {observed, trace}) {
            SetWindowLongA(list, GWL_STYLE, GetWindowLongA(list, GWL_STYLE) | LVS_REPORT);
            SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                         LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
            for (int i = 0; i < (list == observed ? 6 : 5); ++i) {
                LVCOLUMNA column{};
                column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
                column.pszText = const_cast<char*>(headings[i]);
                column.cx = widths[i];
                column.iSubItem = i;
                SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i),
                             reinterpret_cast<LPARAM>(&column));
            }
        }
        for (int row = 0; row < 20; ++row) {
            char id[8];
            std::snprintf(id, sizeof id, "%03X", row + 1);
            int r = Append(observed, "");
            SetText(observed, r, 1, id);
            SetText(observed, r, 2, "STD");
            SetText(observed, r, 3, "Rx");
        }
        Append(observed, ""); // the Last Frame row
    }

    void Show(const OnlineBufferBuilder& buffer) { ShowOn(observed, trace, buffer); }

    // The same calls on any two lists.
    static void ShowOn(HWND observed, HWND trace, const OnlineBufferBuilder& buffer) {
        OnlineData data = ReadOnlineData(buffer.Bytes().data(), buffer.Bytes().size(), 4);
        FrameRowTexts last = MakeFrameRowTexts(data.lastFrame->frame);
        int lastRow = Rows(observed) - 1;
        const std::pair<int, std::string> lastCells[] = {{0, last.time},       {5, "Last Frame"},
                                                         {1, last.identifier}, {2, last.format},
                                                         {3, last.direction},  {4, last.data}};
        for (const auto& [column, text] : lastCells)
            SetText(observed, lastRow, column, text);
        for (const auto* block : {&data.observedKind1, &data.observedKind2})
            for (size_t i = 0; i < (*block)->recordsRead; ++i) {
                ObservedRowTexts texts = MakeObservedRowTexts((*block)->records[i]);
                int row = RowIndexOf((*block)->records[i]);
                SetText(observed, row, 0, texts.time);
                SetText(observed, row, 2, texts.format);
                SetText(observed, row, 4, texts.data);
            }
        SendMessageA(trace, WM_SETREDRAW, FALSE, 0);
        for (size_t i = 0; i < data.trace->recordsRead; ++i) {
            FrameRowTexts texts = MakeFrameRowTexts(data.trace->records[i]);
            int row = Append(trace, texts.time);
            SetText(trace, row, 1, texts.identifier);
            SetText(trace, row, 2, texts.format);
            SetText(trace, row, 3, texts.direction);
            SetText(trace, row, 4, texts.data);
        }
        SendMessageA(trace, WM_SETREDRAW, TRUE, 0);
        SendMessageA(trace, LVM_ENSUREVISIBLE, static_cast<WPARAM>(Rows(trace) - 1), FALSE);
    }
};

struct Figures {
    double medianMs = 0, p99Ms = 0, slowestMs = 0;                // every minimised fetch
    double boundMedianMs = 0, boundP99Ms = 0, boundSlowestMs = 0; // those past the bound
    double visibleMs = 0, visibleSlowestMs = 0;
    size_t startKb = 0, atEndKb = 0;
    int rowsAtEnd = 0;
    std::vector<std::pair<int, size_t>> kbByRows; // every 25,000 appended rows
};

struct Spread {
    double median, p99, slowest;
};
Spread SpreadOf(std::vector<double> ms) {
    if (ms.empty())
        return {0, 0, 0};
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back()};
}

// One dialog grown by Grow: its windows and how it fetches.
struct Subject {
    HWND dialog, trace;
    std::function<void(uint16_t)> fetch;
    std::vector<double> ms, pastBound;
    Figures figures;
};

// Fetches until `appendedRows` trace rows went into each subject's list with
// the dialogs minimised, the subjects taking turns fetch by fetch so that
// they see the same noise; each fetch is timed with the pump after it. Then
// a thousand more each, visible.
void Grow(std::vector<Subject*> subjects, int appendedRows) {
    using Clock = std::chrono::steady_clock;
    int fetches = (appendedRows + kTraceFramesPerFetch - 1) / kTraceFramesPerFetch;
    for (Subject* s : subjects) {
        ShowWindow(s->dialog, SW_SHOWNORMAL);
        DrawEverything(s->dialog);
        s->figures.startKb = WorkingSetKb();
        ShowWindow(s->dialog, SW_MINIMIZE);
        DrawEverything(s->dialog);
    }
    for (int i = 0; i < fetches; ++i) {
        int appended = (i + 1) * kTraceFramesPerFetch;
        for (Subject* s : subjects) {
            auto start = Clock::now();
            s->fetch(static_cast<uint16_t>(i + 1));
            DrawEverything(s->dialog);
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            s->ms.push_back(ms);
            // The fetches that would take the list past its bound, in both dialogs.
            if (appended > kMaxTraceRows)
                s->pastBound.push_back(ms);
            if (appended / 25000 != (appended - kTraceFramesPerFetch) / 25000)
                s->figures.kbByRows.push_back({appended / 25000 * 25000, WorkingSetKb()});
        }
    }
    for (Subject* s : subjects) {
        Figures& f = s->figures;
        f.atEndKb = WorkingSetKb();
        f.rowsAtEnd = Rows(s->trace);
        Spread all = SpreadOf(s->ms), bound = SpreadOf(s->pastBound);
        f.medianMs = all.median;
        f.p99Ms = all.p99;
        f.slowestMs = all.slowest;
        f.boundMedianMs = bound.median;
        f.boundP99Ms = bound.p99;
        f.boundSlowestMs = bound.slowest;
        ShowWindow(s->dialog, SW_SHOWNORMAL);
        DrawEverything(s->dialog);
    }
    std::vector<double> visibleMs(subjects.size());
    for (int i = 0; i < kWindow; ++i) {
        for (size_t k = 0; k < subjects.size(); ++k) {
            Subject* s = subjects[k];
            auto start = Clock::now();
            s->fetch(static_cast<uint16_t>(fetches + i + 1));
            DrawEverything(s->dialog);
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            visibleMs[k] += ms;
            s->figures.visibleSlowestMs = std::max(s->figures.visibleSlowestMs, ms);
        }
    }
    for (size_t k = 0; k < subjects.size(); ++k)
        subjects[k]->figures.visibleMs = visibleMs[k] / kWindow;
}

void Print(const char* name, const Figures& f) {
    std::printf("%-14s %8.3f %8.3f %8.1f | %8.3f %8.3f %8.1f | %8.3f %8.1f %9zu %9zu %8d\n", name,
                f.medianMs, f.p99Ms, f.slowestMs, f.boundMedianMs, f.boundP99Ms, f.boundSlowestMs,
                f.visibleMs, f.visibleSlowestMs, f.startKb, f.atEndKb, f.rowsAtEnd);
    std::printf("%-14s working set by appended rows:", "");
    for (const auto& [rows, kb] : f.kbByRows)
        std::printf(" %dk=%zu", rows / 1000, kb);
    std::printf(" (kB)\n");
    std::fflush(stdout);
}

class BenchDlg : public CDemoDlg {
  public:
    using CDemoDlg::m_ObservedList;
    using CDemoDlg::m_TraceList;
    using CDemoDlg::OnGetOnlineData;
};

template <typename Step> double MinimisedMsPerFetch(HWND dialog, Step step) {
    constexpr int kFetches = 2000;
    DrawEverything(dialog);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFetches; ++i) {
        step(static_cast<uint16_t>(i + 1));
        DrawEverything(dialog);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
               .count() /
           kFetches;
}

// Where a minimised fetch spends its time: the fetch of the dialog taken
// apart, step by step, beside the plain dialog, both minimised in this one
// process with 2,000 trace rows. Each line is the cost per fetch of what it
// names, the message pump after it included.
int RunSteps() {
    RecordingControls recording;
    if (!BindRecordingLibrary(recording))
        return 1;
    BenchDlg dialog;
    g_app.m_pMainWnd = &dialog;
    dialog.Create(IDD_MAIN);
    HWND hwnd = dialog.m_hWnd;
    GoOnlineWithTwentyObserved(hwnd);
    PlainDialog plain;
    ShowWindow(hwnd, SW_SHOWNORMAL);
    ShowWindow(plain.dialog, SW_SHOWNORMAL);
    for (uint16_t i = 1; i <= 154; ++i) {
        OnlineBufferBuilder buffer = MaximalFetch(i);
        recording.queue(buffer.Bytes().data(), buffer.Bytes().size(), 4, 0);
        dialog.OnGetOnlineData();
        plain.Show(buffer);
    }
    recording.takeLog();
    ShowWindow(hwnd, SW_MINIMIZE);
    ShowWindow(plain.dialog, SW_MINIMIZE);
    std::vector<OnlineBufferBuilder> buffers;
    for (uint16_t i = 0; i < 64; ++i)
        buffers.push_back(MaximalFetch(static_cast<uint16_t>(200 + i)));
    auto buffer = [&](uint16_t i) -> const OnlineBufferBuilder& { return buffers[i % 64]; };

    auto queued = [&](uint16_t i) {
        recording.queue(buffer(i).Bytes().data(), buffer(i).Bytes().size(), 4, 0);
        if (i % 256 == 0)
            recording.takeLog();
    };
    struct Step {
        const char* name;
        HWND window;
        std::function<void(uint16_t)> run;
        std::vector<double> ms;
    };
    Step steps[] = {
        {"plain: pump only", plain.dialog, [](uint16_t) {}, {}},
        {"plain: list-view calls", plain.dialog, [&](uint16_t i) { plain.Show(buffer(i)); }, {}},
        {"dialog: pump only", hwnd, [](uint16_t) {}, {}},
        {"dialog: plain calls on its lists",
         hwnd,
         [&](uint16_t i) {
             PlainDialog::ShowOn(dialog.m_ObservedList.m_hWnd, dialog.m_TraceList.m_hWnd,
                                 buffer(i));
         },
         {}},
        {"dialog: library calls only",
         hwnd,
         [&](uint16_t i) {
             queued(i);
             const uint8_t* data = nullptr;
             uint16_t blocks = 0;
             ZARNDLL_GetOnlineData(&data, &blocks);
             ZARNDLL_ReleaseOnlineData();
         },
         {}},
        {"dialog: OnGetOnlineData",
         hwnd,
         [&](uint16_t i) {
             queued(i);
             dialog.OnGetOnlineData();
         },
         {}},
        {"dialog: poll tick (WM_TIMER)",
         hwnd,
         [&](uint16_t i) {
             queued(i);
             SendMessageA(hwnd, WM_TIMER, 1, 0);
         },
         {}},
        {"dialog: button click",
         hwnd,
         [&](uint16_t i) {
             queued(i);
             Click(hwnd, IDC_BTN_GETDATA);
         },
         {}},
    };
    Click(hwnd, IDC_BTN_TIMER); // polling on, for the tick step
    // Round robin, so that every step sees the same lists and the same noise;
    // every 500 rounds the trace lists go back to their rows at the start.
    constexpr int kRounds = 3000;
    int dialogRows = Rows(dialog.m_TraceList.m_hWnd), plainRows = Rows(plain.trace);
    for (int round = 0; round < kRounds; ++round) {
        // A new buffer for every step: a fetch that writes the texts a list
        // already shows costs less, since the list skips unchanged texts.
        uint16_t fetch = static_cast<uint16_t>(round * 8);
        for (Step& step : steps) {
            auto start = std::chrono::steady_clock::now();
            step.run(fetch++);
            DrawEverything(step.window);
            step.ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
        if (round % 500 == 499) {
            for (auto [list, rows] : {std::pair<HWND, int>{dialog.m_TraceList.m_hWnd, dialogRows},
                                      {plain.trace, plainRows}}) {
                SendMessageA(list, WM_SETREDRAW, FALSE, 0);
                while (Rows(list) > rows)
                    SendMessageA(list, LVM_DELETEITEM, static_cast<WPARAM>(Rows(list) - 1), 0);
                SendMessageA(list, WM_SETREDRAW, TRUE, 0);
            }
        }
    }
    std::printf("%-32s %10s %10s\n", "minimised, ~2,000 trace rows", "mean_ms", "median_ms");
    for (Step& step : steps) {
        double sum = 0;
        for (double ms : step.ms)
            sum += ms;
        std::sort(step.ms.begin(), step.ms.end());
        std::printf("%-32s %10.3f %10.3f\n", step.name, sum / kRounds, step.ms[kRounds / 2]);
    }
    DestroyWindow(plain.dialog);
    dialog.DestroyWindow();
    return 0;
}

// The real dialog and the plain one in this process; `which` names the ones
// grown ("--dialog", "--plain" or "--both").
int RunGrowth(const std::string& which, int appendedRows) {
    RecordingControls recording;
    if (!BindRecordingLibrary(recording))
        return 1;
    std::vector<Subject*> subjects;
    BenchDlg dialog;
    Subject real;
    if (which != "--plain") {
        g_app.m_pMainWnd = &dialog;
        dialog.Create(IDD_MAIN);
        HWND hwnd = dialog.m_hWnd;
        GoOnlineWithTwentyObserved(hwnd);
        Click(hwnd, IDC_BTN_TIMER);
        // Each fetch as the poll makes it: a tick of the dialog's timer with
        // polling on (a click of "Get Online Data" would add the button's own
        // pressing and drawing).
        real = {hwnd,
                dialog.m_TraceList.m_hWnd,
                [&recording, hwnd](uint16_t counter) {
                    OnlineBufferBuilder buffer = MaximalFetch(counter);
                    recording.queue(buffer.Bytes().data(), buffer.Bytes().size(), 4, 0);
                    SendMessageA(hwnd, WM_TIMER, 1, 0);
                    if (counter % 256 == 0)
                        recording.takeLog(); // the call log would grow with the run
                },
                {},
                {},
                {}};
        subjects.push_back(&real);
    }
    std::unique_ptr<PlainDialog> plain;
    Subject other;
    if (which != "--dialog") {
        plain = std::make_unique<PlainDialog>();
        PlainDialog* p = plain.get();
        other = {p->dialog, p->trace, [p](uint16_t counter) { p->Show(MaximalFetch(counter)); },
                 {},        {},       {}};
        subjects.push_back(&other);
    }
    Grow(subjects, appendedRows);
    for (Subject* s : subjects)
        Print(s == &real ? "dialog" : "plain dialog", s->figures);
    if (plain)
        DestroyWindow(plain->dialog);
    if (dialog.m_hWnd != nullptr)
        dialog.DestroyWindow();
    return 0;
}

int RunChild(const std::string& self, const char* mode, int appendedRows) {
    std::string commandLine = "\"" + self + "\" " + mode + " " + std::to_string(appendedRows);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    if (!CreateProcessA(self.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &child))
        return 1;
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD exitCode = 1;
    GetExitCodeProcess(child.hProcess, &exitCode);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    return static_cast<int>(exitCode);
}

} // namespace

int main(int argc, char** argv) {
    int appendedRows = 200000;
    if (argc == 2 && std::string(argv[1]) == "--steps")
        return RunSteps();
    if (argc == 3 && std::string(argv[1]) != "--separate") {
        appendedRows = std::atoi(argv[2]);
        return RunGrowth(argv[1], appendedRows);
    }
    // --separate: each dialog in a child of its own, for a working set of its
    // own; by default both in one child, taking turns, for times that saw
    // the same machine.
    bool separate = argc >= 2 && std::string(argv[1]) == "--separate";
    if (argc >= 2 + (separate ? 1 : 0))
        appendedRows = std::atoi(argv[separate ? 2 : 1]);
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::printf("%d trace rows appended, %d per fetch, with the maximal fetch\n", appendedRows,
                kTraceFramesPerFetch);
    std::printf("%-14s %-26s | %-26s | %-17s\n", "", "minimised, every fetch",
                "minimised, past the bound", "visible, last 1000");
    std::printf("%-14s %8s %8s %8s | %8s %8s %8s | %8s %8s %9s %9s %8s\n", "", "median", "p99",
                "slowest", "median", "p99", "slowest", "mean", "slowest", "start_kB", "end_kB",
                "rows");
    std::fflush(stdout);
    if (!separate)
        return RunChild(self, "--both", appendedRows);
    int result = RunChild(self, "--dialog", appendedRows);
    result |= RunChild(self, "--plain", appendedRows);
    return result;
}
