// Fetching online data and writing it into the two lists, by button or by the
// 100 ms poll; "Clear" empties the trace list.
#include "ui/DemoDlg.h"

#include "control/ZarnApi.h"
#include "monitor/OnlineDataReader.h"
#include "monitor/RowText.h"

namespace {

// The item data that marks the Last Frame row at the end of the observed list.
constexpr uint32_t kLastFrameMarker = 0xFFFFFFFF;
constexpr int kTraceBufferSlots = 20;

bool IsLastFrameRow(const CListCtrl& list, int row) {
    return row >= 0 && static_cast<uint32_t>(list.GetItemData(row)) == kLastFrameMarker;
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
}

void CDemoDlg::ShowOnlineData(const uint8_t* buffer, uint16_t blockCount) {
    // The buffer holds at most four blocks of at most 255 bytes each, and the
    // reader stays within each block's own length.
    OnlineData data = ReadOnlineData(buffer, kMaxOnlineDataBytes, blockCount);

    bool traceChanges =
        data.trace && (data.trace->mode == TraceMode::Direct ? data.trace->recordsRead > 0
                                                             : data.trace->lastPart);
    if (traceChanges)
        StopRedraw(m_TraceList);

    if (data.lastFrame && data.lastFrame->frameCounter != s_nLastFrameCounter) {
        s_nLastFrameCounter = data.lastFrame->frameCounter;
        ShowFrameRow(m_ObservedList, data.lastFrame->frame, TRUE);
    }
    for (const auto* block : {&data.observedKind1, &data.observedKind2}) {
        if (*block)
            for (size_t i = 0; i < (*block)->recordsRead; ++i)
                UpdateObservedRow(m_ObservedList, (*block)->records[i]);
    }
    if (data.trace && data.trace->mode == TraceMode::Direct) {
        for (size_t i = 0; i < data.trace->recordsRead; ++i)
            ShowFrameRow(m_TraceList, data.trace->records[i], FALSE);
    } else if (data.trace) {
        const TraceBlock& trace = *data.trace;
        if (trace.firstPart)
            m_nTraceCount = 0;
        // Records beyond the twentieth of a sequence are dropped.
        for (size_t i = 0; i < trace.recordsRead && m_nTraceCount < kTraceBufferSlots; ++i)
            m_TraceBuffer[m_nTraceCount++] = trace.records[i];
        if (trace.lastPart)
            ShowBufferedTrace();
    }

    if (traceChanges) {
        ResumeRedraw(m_TraceList);
        // The last row wholly in view, as after each appended row; scrolling
        // takes effect only while the list redraws.
        m_TraceList.EnsureVisible(m_TraceList.GetItemCount() - 1, FALSE);
    }
}

// The completed buffered sequence replaces the trace list's rows. Redrawing is
// already stopped for the fetch, so the list is repainted once, at its end.
void CDemoDlg::ShowBufferedTrace() {
    m_TraceList.DeleteAllItems();
    for (int slot = 0; slot < m_nTraceCount; ++slot)
        ShowFrameRow(m_TraceList, m_TraceBuffer[slot], FALSE);
    m_nTraceCount = 0;
}

// Writes one frame as a row: appended to `list`, or, in last-frame mode, into
// the Last Frame row of the observed list (made when the last row is not it).
// Appended rows are brought into view by the caller, once for all the rows of
// a fetch, after the list's redrawing resumes.
void CDemoDlg::ShowFrameRow(CListCtrl& list, const FrameRecord& record, BOOL bLastFrameMode) {
    FrameRowTexts texts = MakeFrameRowTexts(record);
    int row;
    if (bLastFrameMode) {
        row = list.GetItemCount() - 1;
        if (!IsLastFrameRow(list, row)) {
            row = list.InsertItem(list.GetItemCount(), "");
            list.SetItemData(row, kLastFrameMarker);
        }
        list.SetItemText(row, 0, texts.time.c_str());
        list.SetItemText(row, 5, "Last Frame");
    } else {
        row = list.InsertItem(list.GetItemCount(), texts.time.c_str());
    }
    list.SetItemText(row, 1, texts.identifier.c_str());
    list.SetItemText(row, 2, texts.format.c_str());
    list.SetItemText(row, 3, texts.direction.c_str());
    list.SetItemText(row, 4, texts.data.c_str());
}

// Refreshes time, format and data of the observed row the record names; the
// identifier and direction stay as the parse wrote them. A row index that
// names no row changes nothing.
void CDemoDlg::UpdateObservedRow(CListCtrl& list, const ObservedUpdateRecord& record) {
    ObservedRowTexts texts = MakeObservedRowTexts(record);
    int row = RowIndexOf(record);
    list.SetItemText(row, 0, texts.time.c_str());
    list.SetItemText(row, 2, texts.format.c_str());
    list.SetItemText(row, 4, texts.data.c_str());
}

void CDemoDlg::OnTimer(UINT_PTR nIDEvent) {
    if (m_nState == STATE_ONLINE && m_bTimerActive)
        OnGetOnlineData();
    CDialog::OnTimer(nIDEvent);
}

void CDemoDlg::OnStartTimer() {
    m_bTimerActive = m_bTimerActive ? FALSE : TRUE;
    GetDlgItem(IDC_BTN_TIMER)->SetWindowText(m_bTimerActive ? "Stop  Timer" : "Start Timer");
}

void CDemoDlg::OnClear() {
    m_TraceList.DeleteAllItems();
}
