// Fetching online data and writing it into the two lists, by button or by the
// poll timer; "Clear" empties the trace list.
#include "ui/DemoDlg.h"

#include <string>

#include "zarnapi/ZarnApi.h"
#include "log/FetchLog.h"
#include "monitor/OnlineDataReader.h"
#include "monitor/OnlineView.h"
#include "monitor/PollTimer.h"
#include "log/FrameLogFile.h"

namespace {

bool IsLastFrameRow(const CListCtrl& list, int row) {
    return row >= 0 && static_cast<uint32_t>(list.GetItemData(row)) == kLastFrameMarker;
}

ListShape ShapeOf(const CListCtrl& observed, const CListCtrl& trace) {
    ListShape shape;
    shape.observedRows = observed.GetItemCount();
    shape.lastFrameRowAtEnd = IsLastFrameRow(observed, shape.observedRows - 1);
    shape.traceRows = trace.GetItemCount();
    return shape;
}

// Rows appended to the trace list scroll it, and every scroll repaints. The
// trace rows of a fetch are written with the list's redrawing stopped, and the
// list is repainted and scrolled once at the end. (The observed rows are only
// rewritten in place: each write invalidates just its cells, and the one
// paint after the fetch covers them all, which costs less than a repaint of
// the whole list.)
void StopRedraw(CListCtrl& list) {
    list.SendMessage(WM_SETREDRAW, FALSE);
}
void ResumeRedraw(CListCtrl& list) {
    list.SendMessage(WM_SETREDRAW, TRUE);
}

// Each deletion moves the rows behind the deleted one; deleting from the
// newest of the oldest rows backwards moves no more than deleting row 0 again
// and again, and the list is not redrawn between them (its redrawing is
// stopped for the fetch).
void DeleteOldestRows(CListCtrl& list, int count) {
    for (int row = count - 1; row >= 0; --row)
        list.DeleteItem(row);
}

void WriteCells(CListCtrl& list, int row, const RowEdit& edit, size_t firstCell) {
    for (size_t i = firstCell; i < edit.cells.size(); ++i)
        list.SetItemText(row, edit.cells[i].column, edit.cells[i].text.c_str());
}

} // namespace

// The frame counter of the last frame shown; never reset, so a frame is shown
// again only when the library reports a new one.
static uint16_t s_nLastFrameCounter = 0;

void CDemoDlg::OnGetOnlineData() {
    const uint8_t* buffer = nullptr;
    uint16_t blockCount = 0;
    // A library that reports success without a buffer has delivered nothing.
    if (ZARNDLL_GetOnlineData(&buffer, &blockCount) == 0 && blockCount != 0 && buffer != nullptr)
        ShowOnlineData(buffer, blockCount);
    ZARNDLL_ReleaseOnlineData(); // once per fetch, whatever it returned
    ReportLogFailure();
}

void CDemoDlg::ShowOnlineData(const uint8_t* buffer, uint16_t blockCount) {
    // The buffer is at most kMaxOnlineDataBytes long, and the reader stays
    // within each block's own length.
    OnlineData data = ReadOnlineData(buffer, kMaxOnlineDataBytes, blockCount);
    OnlineViewState state{s_nLastFrameCounter, m_TraceBuffer, m_nTraceCount};
    OnlineViewPlan plan = PlanOnlineView(data, ShapeOf(m_ObservedList, m_TraceList), state);

    // A completed buffered trace is refilled with redrawing stopped too, so
    // the list is repainted once, at the end.
    if (plan.traceChanges)
        StopRedraw(m_TraceList);
    for (const RowEdit& edit : plan.edits)
        ApplyRowEdit(edit);
    if (plan.traceChanges) {
        ResumeRedraw(m_TraceList);
        // The last row wholly in view, as after each appended row; scrolling
        // takes effect only while the list redraws.
        m_TraceList.EnsureVisible(m_TraceList.GetItemCount() - 1, FALSE);
    }
    if (m_pFrameLog != nullptr)
        LogFetch(plan);
}

void CDemoDlg::ApplyRowEdit(const RowEdit& edit) {
    CListCtrl& list = ListOf(edit.kind) == ViewList::Observed ? m_ObservedList : m_TraceList;
    switch (edit.kind) {
    case RowEditKind::ClearTrace:
        list.DeleteAllItems();
        break;
    case RowEditKind::TrimTrace:
        DeleteOldestRows(list, edit.row);
        break;
    case RowEditKind::AppendTraceRow:
    case RowEditKind::WriteLastFrame:
        ShowFrameRow(list, edit);
        break;
    case RowEditKind::UpdateObserved:
        UpdateObservedRow(list, edit);
        break;
    }
}

// The frames of the fetch once each, in Unix time order (log/FetchLog.h):
// an observed update under the identifier its row was registered with (the
// row's item data; the Last Frame row's is its marker).
void CDemoDlg::LogFetch(const OnlineViewPlan& plan) {
    FetchLog log = LogOfFetch(
        plan.edits,
        [this](int row) { return static_cast<uint32_t>(m_ObservedList.GetItemData(row)); },
        m_LogMemory, m_pfnPcClock);
    for (const LoggedFrame& logged : log.frames)
        m_pFrameLog->Append(logged);
    m_pFrameLog->CountLeftOut(log.extendedUpdatesLeftOut, log.lastFrameRowUpdatesLeftOut);
}

// The log's lines go to its writer every kTicksPerLogFlush ticks of the poll
// timer, which ticks for the whole life of the dialog; the dialog never waits
// for the writing.
void CDemoDlg::FlushFrameLog() {
    m_nTicksSinceLogFlush = 0;
    if (m_pFrameLog != nullptr)
        m_pFrameLog->Flush();
    ReportLogFailure();
}

// Said once, at the tick or fetch after the writer found it; the dialog runs
// on without the log. The message box's own loop goes on ticking.
void CDemoDlg::ReportLogFailure() {
    if (m_pFrameLog == nullptr)
        return;
    std::string message = m_pFrameLog->TakeFailureMessage();
    if (!message.empty())
        MessageBox(message.c_str(), nullptr, MB_OK);
}

// Writes one frame as a row: appended to the trace list, or into the Last
// Frame row of the observed list, made with its marker when the edit appends
// it. Appended rows are brought into view by the caller, once for all the rows
// of a fetch, after the list's redrawing resumes.
void CDemoDlg::ShowFrameRow(CListCtrl& list, const RowEdit& edit) {
    int row = edit.row;
    size_t firstCell = 0;
    if (edit.appended && edit.kind == RowEditKind::WriteLastFrame) {
        row = list.InsertItem(row, "");
        list.SetItemData(row, kLastFrameMarker);
    } else if (edit.appended) {
        row = list.InsertItem(row, edit.cells[0].text.c_str());
        firstCell = 1;
    }
    WriteCells(list, row, edit, firstCell);
}

// Refreshes time, format and data of an observed row; the identifier and
// direction stay as the parse wrote them.
void CDemoDlg::UpdateObservedRow(CListCtrl& list, const RowEdit& edit) {
    WriteCells(list, edit.row, edit, 0);
}

void CDemoDlg::OnTimer(UINT_PTR nIDEvent) {
    if (m_nState == STATE_ONLINE && m_bTimerActive)
        OnGetOnlineData();
    if (++m_nTicksSinceLogFlush >= kTicksPerLogFlush)
        FlushFrameLog();
    else
        ReportLogFailure(); // the writer's failure, found between flushes
    CDialog::OnTimer(nIDEvent);
}

void CDemoDlg::OnStartTimer() {
    m_bTimerActive = m_bTimerActive ? FALSE : TRUE;
    GetDlgItem(IDC_BTN_TIMER)->SetWindowText(m_bTimerActive ? "Stop  Timer" : "Start Timer");
}

void CDemoDlg::OnClear() {
    m_TraceList.DeleteAllItems();
}
