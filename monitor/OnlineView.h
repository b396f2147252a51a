// Turns one read of online data into the row edits of the two lists: which row
// of which list gets which texts, whether the row is appended or rewritten,
// when the trace list is emptied for a completed buffered trace, and how far
// the buffered trace has filled. The dialog applies the edits in order to its
// list controls; nothing here needs a window.
//
// The planner owns no state: the frame counter last shown and the buffered
// trace under way belong to the caller and are updated through the references
// of OnlineViewState. It sees the lists only through ListShape.
//
// Examples (observed list of 3 rows, no Last Frame row, trace list of 2 rows):
//   last frame, new counter     -> WriteLastFrame row 3, appended (texts + "Last Frame")
//   last frame, same counter    -> nothing
//   update for row 2 / row 7    -> UpdateObserved row 2 / nothing (row 7 names no row)
//   direct trace, 2 records     -> AppendTraceRow rows 2 and 3; traceChanges
//   buffered, first part only   -> nothing shown; the records fill the caller's slots
//   buffered, last part         -> ClearTrace, then AppendTraceRow rows 0.. for each slot
//   direct trace, 3 records, trace list of 99,999 rows
//                               -> TrimTrace row 2, AppendTraceRow rows 99997 to 99999
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "monitor/ListColumns.h"
#include "monitor/OnlineDataReader.h"
#include "zarnapi/FrameRecords.h"

// The item data that marks the Last Frame row. It is recognised only while it
// is the last row of the observed list.
constexpr uint32_t kLastFrameMarker = 0xFFFFFFFF;

// The buffered trace keeps at most this many frames; later ones are dropped.
constexpr int kTraceBufferSlots = 20;

// The trace list holds at most kMaxTraceRows rows. A fetch whose rows would
// pass the bound first makes the oldest rows go, as many as pass it: each
// deleted row costs about as much as the rows behind it move, so dropping a
// few per fetch keeps every fetch short, where dropping thousands at once
// stalled the dialog for half a second.
constexpr int kMaxTraceRows = 100000;

// What the planner must know of the lists as they are before the fetch.
struct ListShape {
    int observedRows = 0;
    bool lastFrameRowAtEnd = false; // the observed list's last row holds kLastFrameMarker
    int traceRows = 0;
};

// The caller's state, read and updated in place.
struct OnlineViewState {
    uint16_t& lastFrameCounter; // frame counter of the last frame shown
    FrameRecord (&traceBuffer)[kTraceBufferSlots];
    int& traceCount; // filled slots of traceBuffer, always the first ones
};

enum class RowEditKind {
    ClearTrace,     // every row of the trace list is deleted (row is -1, no cells)
    TrimTrace,      // the oldest rows of the trace list, 0 to row - 1, are deleted (no cells)
    AppendTraceRow, // a frame as a new trace row at the end
    WriteLastFrame, // a frame into the Last Frame row, made first when appended
    UpdateObserved, // an update's time, format and data into an observed row
};

struct CellText {
    int column;
    std::string text;
};

// The record an edit came from, as a copy, so that an edit outlives the
// library's buffer and the buffered trace's slots.
using RowSource = std::variant<std::monostate, FrameRecord, ObservedUpdateRecord>;

struct RowEdit {
    RowEditKind kind;
    int row;       // the row written; for an appended row, the row count before it
    bool appended; // a new row is made at `row` (WriteLastFrame: with kLastFrameMarker)
    // In the order they are written. An appended trace row takes its first
    // cell, the time, as the text it is inserted with.
    std::vector<CellText> cells;
    RowSource source;
};

ViewList ListOf(RowEditKind kind);

// How the buffered trace stands after a fetch with a buffered trace block.
struct BufferedTraceFill {
    int filled;     // slots filled once the block's records are in (0 to 20)
    size_t dropped; // records of the block that found no free slot
    bool shown;     // last part: the slots went to the trace list and were emptied
};

struct OnlineViewPlan {
    std::vector<RowEdit> edits; // in the order they are applied
    // The trace list gets rows or is replaced: its redrawing is stopped for the
    // edits and it is scrolled once, to its last row, afterwards.
    bool traceChanges = false;
    std::optional<BufferedTraceFill> buffered;
};

OnlineViewPlan PlanOnlineView(const OnlineData& data, const ListShape& lists,
                              const OnlineViewState& state);
