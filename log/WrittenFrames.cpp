#include "log/WrittenFrames.h"

#include <algorithm>

size_t& WrittenFrames::CountOf(Lines& lines, const LoggedFrame& line) {
    std::vector<Alike>& atTime = lines[line.timeNs];
    for (Alike& alike : atTime) {
        if (alike.frame == line.frame)
            return alike.count;
    }
    atTime.push_back({line.frame, 0});
    return atTime.back().count;
}

std::vector<LoggedFrame> WrittenFrames::TakeNew(const std::vector<LoggedFrame>& lines) {
    std::vector<LoggedFrame> fresh;
    Lines inFetch;
    for (const LoggedFrame& line : lines) {
        const size_t shown = ++CountOf(inFetch, line);
        size_t& written = CountOf(m_written, line);
        if (shown > written) {
            written = shown;
            fresh.push_back(line);
        }
    }
    if (!m_written.empty()) {
        const uint64_t newest = m_written.rbegin()->first;
        const uint64_t oldestKept = newest > kMemoryNs ? newest - kMemoryNs : 0;
        m_written.erase(m_written.begin(), m_written.lower_bound(oldestKept));
    }
    return fresh;
}

size_t WrittenFrames::Remembered() const {
    size_t count = 0;
    for (const auto& [time, atTime] : m_written) {
        for (const Alike& alike : atTime)
            count += alike.count;
    }
    return count;
}
