#include "monitor/FetchLog.h"

#include <algorithm>
#include <optional>
#include <variant>

namespace {

struct Line {
    LoggedFrame logged;
    bool trace;
};

std::optional<Line> LineOf(const RowEdit& edit,
                           const std::function<uint32_t(int row)>& rowIdentifier, size_t& leftOut) {
    if (const auto* frame = std::get_if<FrameRecord>(&edit.source))
        return Line{LoggedFrameOf(*frame), edit.kind == RowEditKind::AppendTraceRow};
    if (const auto* update = std::get_if<ObservedUpdateRecord>(&edit.source)) {
        std::optional<LoggedFrame> logged = LoggedFrameOf(*update, rowIdentifier(edit.row));
        if (logged)
            return Line{*logged, false};
        ++leftOut;
    }
    return std::nullopt;
}

} // namespace

FetchLog LogOfFetch(const std::vector<RowEdit>& edits,
                    const std::function<uint32_t(int row)>& rowIdentifier) {
    FetchLog log;
    std::vector<Line> lines;
    for (const RowEdit& edit : edits) {
        if (std::optional<Line> line = LineOf(edit, rowIdentifier, log.extendedUpdatesLeftOut))
            lines.push_back(*line);
    }
    // A row frame already among the lines, or among the trace's, is the same
    // bus frame shown again.
    std::vector<const Line*> kept;
    for (const Line& line : lines) {
        auto same = [&](const Line& other) {
            return &other != &line && (other.trace || &other < &line) &&
                   SameFrame(other.logged, line.logged);
        };
        if (line.trace || std::none_of(lines.begin(), lines.end(), same))
            kept.push_back(&line);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Line* a, const Line* b) {
        return a->logged.timeNs < b->logged.timeNs;
    });
    for (const Line* line : kept)
        log.frames.push_back(line->logged);
    return log;
}
