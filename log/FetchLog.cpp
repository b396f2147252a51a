/*
 * Turns the row edits of one fetch into the log lines to write. LineOf maps each edit to a line,
 * or counts it in the FetchLog as left out. EachFrameOnce drops row frames that repeat another
 * line. LogOfFetch then ties the clock at the first fetch with frames and gives each frame its
 * Unix time. It sorts the frames stably by that time and filters them through memory.written,
 * which, with the clock, carries over between calls.
 */
#include "log/FetchLog.h"

#include <algorithm>
#include <optional>
#include <variant>

namespace {

struct Line {
    LoggedFrame logged;
    // Set for AppendTraceRow edits; such lines are always kept, even when alike.
    bool trace;
};

bool SameLine(const Line& a, const Line& b) {
    return a.logged.timeStamp == b.logged.timeStamp && a.logged.frame == b.logged.frame;
}

std::optional<Line> LineOf(const RowEdit& edit,
                           const std::function<uint32_t(int row)>& rowIdentifier, FetchLog& log) {
    if (const auto* frame = std::get_if<FrameRecord>(&edit.source))
        return Line{LoggedFrameOf(*frame), edit.kind == RowEditKind::AppendTraceRow};
    if (const auto* update = std::get_if<ObservedUpdateRecord>(&edit.source)) {
        const uint32_t identifier = rowIdentifier(edit.row);
        // An update of the Last Frame row names no identifier, so it is counted and dropped.
        if (identifier == kLastFrameMarker) {
            ++log.lastFrameRowUpdatesLeftOut;
            return std::nullopt;
        }
        if (std::optional<LoggedFrame> logged = LoggedFrameOf(*update, identifier))
            return Line{*logged, false};
        // An update LoggedFrameOf cannot log is counted as extended.
        ++log.extendedUpdatesLeftOut;
    }
    return std::nullopt;
}

// The lines of the fetch, each bus frame once: a row frame already among the
// lines, or among the trace's, is the same bus frame shown again.
std::vector<LoggedFrame> EachFrameOnce(const std::vector<Line>& lines) {
    std::vector<LoggedFrame> kept;
    for (const Line& line : lines) {
        auto same = [&](const Line& other) {
            // A row line is dropped when any trace line, or any line earlier in the vector, has
            // its stamp and frame: rows 0 and 2 both 10A at 5 keep only row 0.
            return &other != &line && (other.trace || &other < &line) && SameLine(other, line);
        };
        if (line.trace || std::none_of(lines.begin(), lines.end(), same))
            kept.push_back(line.logged);
    }
    return kept;
}

} // namespace

FetchLog LogOfFetch(const std::vector<RowEdit>& edits,
                    const std::function<uint32_t(int row)>& rowIdentifier, LogMemory& memory,
                    const std::function<uint64_t()>& unixNowNs) {
    FetchLog log;
    std::vector<Line> lines;
    for (const RowEdit& edit : edits) {
        if (std::optional<Line> line = LineOf(edit, rowIdentifier, log))
            lines.push_back(*line);
    }
    std::vector<LoggedFrame> frames = EachFrameOnce(lines);
    // Returning here leaves the clock untied and unasked.
    if (frames.empty())
        return log;
    const uint64_t nowNs = unixNowNs();
    if (!memory.clock.IsTied()) {
        // LogClock::Later picks the newest across the count's wrap, so stamp 2 beats 0xFFFFFFFE.
        uint32_t newest = frames.front().timeStamp;
        for (const LoggedFrame& logged : frames)
            newest = LogClock::Later(newest, logged.timeStamp);
        memory.clock.Tie(newest, nowNs);
    }
    for (LoggedFrame& logged : frames)
        logged.timeNs = memory.clock.UnixNsOf(logged.timeStamp, nowNs);
    // Stable, so equal times keep the order shown.
    std::stable_sort(frames.begin(), frames.end(), [](const LoggedFrame& a, const LoggedFrame& b) {
        return a.timeNs < b.timeNs;
    });
    log.frames = memory.written.TakeNew(frames);
    return log;
}
