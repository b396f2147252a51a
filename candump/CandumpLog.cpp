/*
 * Reads a whole candump text line by line into frames timed from its first time stamp, counting
 * remote frames and backward time steps along the way. Each non-blank line goes through
 * ParseCandumpLine. A line cut short with only blank text after it ends reading and keeps the
 * frames; any other failure clears them and records the bad line.
 */
#include "candump/CandumpLog.h"

namespace {

bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

void Count(CandumpOddity& oddity, size_t line) {
    // Post-increment: firstLine is set only when count goes from 0 to 1.
    if (oddity.count++ == 0) {
        oddity.firstLine = line;
    }
}

} // namespace

CandumpLog ReadCandumpLog(std::string_view text) {
    CandumpLog log;
    uint64_t firstNs = 0;
    uint64_t latestNs = 0; // the log's clock: the latest time stamp so far
    bool anyTime = false;
    size_t lineNumber = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        const std::string_view line =
            text.substr(pos, end == std::string_view::npos ? text.size() - pos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        // Blank lines are counted too, so fault line numbers match the text's own lines.
        ++lineNumber;
        if (IsBlank(line)) {
            continue;
        }
        const CandumpParse parse = ParseCandumpLine(line);
        if (!parse.line) {
            // "Last" means only blank text follows, so "200#030\n\n" still counts as a cut last
            // line.
            if (parse.cutShort && IsBlank(text.substr(pos))) {
                log.cutLastLine = CandumpLineFault{lineNumber, parse.error};
                break;
            }
            log.badLine = CandumpLineFault{lineNumber, parse.error};
            log.frames.clear();
            return log;
        }
        const uint64_t timeNs = parse.line->timeNs;
        // The first time stamp may belong to a remote frame; offsets are measured from it all the
        // same.
        if (!anyTime) {
            firstNs = latestNs = timeNs;
            anyTime = true;
        } else if (timeNs < latestNs) {
            if (log.stepsBack.count == 0) {
                log.firstStepBackNs = latestNs - timeNs;
            }
            Count(log.stepsBack, lineNumber);
        } else {
            latestNs = timeNs;
        }
        // Remote frames pass the time checks first, so their stamps move the clock even though the
        // frames are dropped.
        if (parse.line->frame.remote) {
            Count(log.remoteFrames, lineNumber);
            continue;
        }
        log.frames.push_back(CandumpLogFrame{latestNs - firstNs, parse.line->frame});
    }
    return log;
}
