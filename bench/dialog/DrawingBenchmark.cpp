// Measures what one maximal fetch costs the real dialog, drawing included:
// the Last Frame row, 17 + 3 observed updates and 13 direct trace frames,
// with the dialog visible and minimised. For comparison it also writes the
// same rows one by one with the lists redrawing after each, the way a naive
// display would, and measures a bare repaint of both lists, the floor for a
// fetch that changes every visible row. Prints milliseconds per fetch; not a
// test.
//
//   cd build/win64/bench/dialog/bin && xvfb-run -a ../../../../../scripts/wine-run.sh
//   drawing_benchmark.exe
#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "control/ZarnApiLoader.h"
#include "monitor/OnlineBufferBuilder.h"
#include "monitor/OnlineDataReader.h"
#include "monitor/RowText.h"
#include "tests/dialog/RecordingLibrary.h"
#include "bench/dialog/BenchSupport.h"
#include "ui/DemoDlg.h"

namespace {

constexpr int kFetches = 40;

CWinApp g_app("ZarnAPI Demo");

class BenchDlg : public CDemoDlg {
  public:
    using CDemoDlg::m_ObservedList;
    using CDemoDlg::m_TraceList;
};

// The same rows written one at a time, each drawn before the next.
void WriteRowByRow(BenchDlg& dialog, const OnlineBufferBuilder& buffer) {
    OnlineData data = ReadOnlineData(buffer.Bytes().data(), buffer.Bytes().size(), 4);
    CListCtrl& observed = dialog.m_ObservedList;
    CListCtrl& trace = dialog.m_TraceList;
    FrameRowTexts last = MakeFrameRowTexts(data.lastFrame->frame);
    int lastRow = observed.GetItemCount() - 1;
    observed.SetItemText(lastRow, 0, last.time.c_str());
    observed.SetItemText(lastRow, 4, last.data.c_str());
    UpdateWindow(observed.m_hWnd);
    for (const auto* block : {&data.observedKind1, &data.observedKind2})
        for (size_t i = 0; i < (*block)->recordsRead; ++i) {
            ObservedRowTexts texts = MakeObservedRowTexts((*block)->records[i]);
            int row = RowIndexOf((*block)->records[i]);
            observed.SetItemText(row, 0, texts.time.c_str());
            observed.SetItemText(row, 4, texts.data.c_str());
            UpdateWindow(observed.m_hWnd);
        }
    for (size_t i = 0; i < data.trace->recordsRead; ++i) {
        FrameRowTexts texts = MakeFrameRowTexts(data.trace->records[i]);
        int row = trace.InsertItem(trace.GetItemCount(), texts.time.c_str());
        trace.SetItemText(row, 1, texts.identifier.c_str());
        trace.SetItemText(row, 4, texts.data.c_str());
        trace.EnsureVisible(row, FALSE);
        UpdateWindow(trace.m_hWnd);
    }
}

template <typename Fetch> double MillisecondsPerFetch(BenchDlg& dialog, Fetch fetch) {
    DrawEverything(dialog.m_hWnd);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFetches; ++i) {
        fetch(static_cast<uint16_t>(i + 2));
        DrawEverything(dialog.m_hWnd);
    }
    std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / kFetches;
}

} // namespace

int main() {
    RecordingControls recording;
    if (!BindRecordingLibrary(recording))
        return 1;

    BenchDlg dialog;
    g_app.m_pMainWnd = &dialog;
    dialog.Create(IDD_MAIN);
    HWND hwnd = dialog.m_hWnd;
    GoOnlineWithTwentyObserved(hwnd);

    auto fetch = [&](uint16_t counter) {
        OnlineBufferBuilder buffer = MaximalFetch(counter);
        recording.queue(buffer.Bytes().data(), buffer.Bytes().size(), 4, 0);
        Click(hwnd, IDC_BTN_GETDATA);
    };
    auto rowByRow = [&](uint16_t counter) { WriteRowByRow(dialog, MaximalFetch(counter)); };
    // The least any display can do after a maximal fetch: every visible row
    // of both lists has changed, so both are repainted whole.
    auto repaintOnly = [&](uint16_t) {
        InvalidateRect(dialog.m_ObservedList.m_hWnd, nullptr, TRUE);
        InvalidateRect(dialog.m_TraceList.m_hWnd, nullptr, TRUE);
    };

    std::printf(
        "maximal fetch (last frame, 17 + 3 observed updates, 13 trace frames), %d fetches\n",
        kFetches);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    double visible = MillisecondsPerFetch(dialog, fetch);
    double visibleNaive = MillisecondsPerFetch(dialog, rowByRow);
    double visibleRepaint = MillisecondsPerFetch(dialog, repaintOnly);
    ShowWindow(hwnd, SW_MINIMIZE);
    double minimised = MillisecondsPerFetch(dialog, fetch);
    double minimisedNaive = MillisecondsPerFetch(dialog, rowByRow);
    double minimisedRepaint = MillisecondsPerFetch(dialog, repaintOnly);
    std::printf("%-28s %10s %10s\n", "ms per fetch", "visible", "minimised");
    std::printf("%-28s %10.2f %10.2f\n", "dialog", visible, minimised);
    std::printf("%-28s %10.2f %10.2f\n", "row by row (for comparison)", visibleNaive,
                minimisedNaive);
    std::printf("%-28s %10.2f %10.2f\n", "repaint of both lists only", visibleRepaint,
                minimisedRepaint);
    dialog.DestroyWindow();
    return 0;
}
