#include "monitor/OnlineView.h"

#include <algorithm>
#include <utility>

#include "monitor/RowText.h"

namespace {

// Follows the lists through the edits of one fetch, so that each edit names
// the row it will find or make.
class Planner {
  public:
    Planner(const ListShape& lists, const OnlineViewState& state)
        : m_lists(lists), m_state(state) {}

    OnlineViewPlan Plan(const OnlineData& data) {
        m_plan.traceChanges =
            data.trace && (data.trace->mode == TraceMode::Direct ? data.trace->recordsRead > 0
                                                                 : data.trace->lastPart);
        if (data.lastFrame)
            LastFrame(*data.lastFrame);
        for (const auto* block : {&data.observedKind1, &data.observedKind2}) {
            if (*block)
                for (size_t i = 0; i < (*block)->recordsRead; ++i)
                    ObservedUpdate((*block)->records[i]);
        }
        if (data.trace && data.trace->mode == TraceMode::Direct) {
            MakeRoomForTraceRows(data.trace->recordsRead);
            for (size_t i = 0; i < data.trace->recordsRead; ++i)
                AppendTraceRow(data.trace->records[i]);
        } else if (data.trace) {
            BufferedTrace(*data.trace);
        }
        return std::move(m_plan);
    }

  private:
    // A frame is shown again only when the library reports a new counter.
    void LastFrame(const LastFrameBlock& block) {
        if (block.frameCounter == m_state.lastFrameCounter)
            return;
        m_state.lastFrameCounter = block.frameCounter;
        FrameRowTexts texts = MakeFrameRowTexts(block.frame);
        bool appended = !m_lists.lastFrameRowAtEnd;
        int row = appended ? m_lists.observedRows : m_lists.observedRows - 1;
        if (appended) {
            ++m_lists.observedRows;
            m_lists.lastFrameRowAtEnd = true;
        }
        m_plan.edits.push_back({RowEditKind::WriteLastFrame,
                                row,
                                appended,
                                {{row_column::kTime, texts.time},
                                 {row_column::kRemark, "Last Frame"},
                                 {row_column::kIdentifier, texts.identifier},
                                 {row_column::kFormat, texts.format},
                                 {row_column::kDirection, texts.direction},
                                 {row_column::kData, texts.data}},
                                block.frame});
    }

    // A row index that names no row changes nothing. The Last Frame row is a
    // row of the list like the others here.
    void ObservedUpdate(const ObservedUpdateRecord& record) {
        int row = RowIndexOf(record);
        if (row >= m_lists.observedRows)
            return;
        ObservedRowTexts texts = MakeObservedRowTexts(record);
        m_plan.edits.push_back({RowEditKind::UpdateObserved,
                                row,
                                false,
                                {{row_column::kTime, texts.time},
                                 {row_column::kFormat, texts.format},
                                 {row_column::kData, texts.data}},
                                record});
    }

    // The oldest rows go, in one edit, before the rows that would pass the
    // bound are appended. A buffered trace never needs it: it replaces the
    // list with at most kTraceBufferSlots rows.
    void MakeRoomForTraceRows(size_t appended) {
        int passing = m_lists.traceRows + static_cast<int>(appended) - kMaxTraceRows;
        if (passing <= 0)
            return;
        int oldest = std::min(passing, m_lists.traceRows);
        m_plan.edits.push_back({RowEditKind::TrimTrace, oldest, false, {}, {}});
        m_lists.traceRows -= oldest;
    }

    void AppendTraceRow(const FrameRecord& record) {
        FrameRowTexts texts = MakeFrameRowTexts(record);
        int row = m_lists.traceRows++;
        m_plan.edits.push_back({RowEditKind::AppendTraceRow,
                                row,
                                true,
                                {{row_column::kTime, texts.time},
                                 {row_column::kIdentifier, texts.identifier},
                                 {row_column::kFormat, texts.format},
                                 {row_column::kDirection, texts.direction},
                                 {row_column::kData, texts.data}},
                                record});
    }

    // Collects the records into the caller's slots; a last part replaces the
    // trace list's rows with the whole sequence and empties the slots.
    void BufferedTrace(const TraceBlock& trace) {
        int& count = m_state.traceCount;
        if (trace.firstPart)
            count = 0;
        size_t taken = 0;
        for (; taken < trace.recordsRead && count < kTraceBufferSlots; ++taken)
            m_state.traceBuffer[count++] = trace.records[taken];
        m_plan.buffered = BufferedTraceFill{count, trace.recordsRead - taken, trace.lastPart};
        if (!trace.lastPart)
            return;
        m_plan.edits.push_back({RowEditKind::ClearTrace, -1, false, {}, {}});
        m_lists.traceRows = 0;
        for (int slot = 0; slot < count; ++slot)
            AppendTraceRow(m_state.traceBuffer[slot]);
        count = 0;
    }

    ListShape m_lists;
    const OnlineViewState& m_state;
    OnlineViewPlan m_plan;
};

} // namespace

ViewList ListOf(RowEditKind kind) {
    switch (kind) {
    case RowEditKind::WriteLastFrame:
    case RowEditKind::UpdateObserved:
        return ViewList::Observed;
    case RowEditKind::ClearTrace:
    case RowEditKind::TrimTrace:
    case RowEditKind::AppendTraceRow:
        break;
    }
    return ViewList::Trace;
}

OnlineViewPlan PlanOnlineView(const OnlineData& data, const ListShape& lists,
                              const OnlineViewState& state) {
    return Planner(lists, state).Plan(data);
}
