// Input: the text of a candump log. The whole text goes through the log
// reader and the simulator's replay loader, each of its lines through the line
// parser; a line that parses is printed as candump writes it and must parse
// again to the same frame.
#include "candump/CandumpLine.h"
#include "simulator/config/ReplayLogLoader.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace zarnsim;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void CheckFrame(const CanFrame& frame) {
    Check(frame.length <= 8);
    Check(frame.id <= (frame.format == IdentifierFormat::Standard ? 0x7FFu : 0x1FFFFFFFu));
}

void CheckLine(std::string_view text) {
    const CandumpParse parse = ParseCandumpLine(text);
    Check(parse.line.has_value() == (parse.error == CandumpError::None));
    if (!parse.line) {
        Check(parse.error != CandumpError::TrailingText || !parse.cutShort);
        return;
    }
    const CandumpLine& line = *parse.line;
    CheckFrame(line.frame);
    if (line.frame.remote) {
        for (uint8_t byte : line.frame.data) {
            Check(byte == 0);
        }
    }
    // The printed line keeps microseconds, as candump writes them.
    const std::string printed = FormatCandumpLine(line);
    const CandumpParse again = ParseCandumpLine(printed);
    Check(again.line.has_value());
    Check(again.line->frame == line.frame);
    Check(again.line->interfaceName == line.interfaceName);
    Check(again.line->timeNs == line.timeNs / 1000 * 1000);
    Check(FormatCandumpLine(*again.line) == printed);
}

void CheckLog(std::string_view text) {
    const ConfigLoad load = ParseCandumpLog(text, "fuzz.log", SimConfig{});
    if (!load.config) {
        Check(!load.error.reason.empty());
        return;
    }
    const SimConfig& config = *load.config;
    Check(!config.replayFrames.empty());
    // Only skipped remote frames can put the first frame after the log's start.
    Check(config.replayFrames.front().offsetNs == 0 || config.replayRemoteFramesSkipped != 0);
    uint64_t previousNs = 0;
    for (const ReplayFrame& frame : config.replayFrames) {
        CheckFrame(frame.frame);
        Check(frame.offsetNs >= previousNs); // the replay never waits for the past
        previousNs = frame.offsetNs;
    }
    Check(config.replaySpanNs == previousNs);
    Check(config.replayNotes.size() <= 3);
    for (const ReplayNote& note : config.replayNotes) {
        Check(note.line >= 1 && !note.reason.empty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckLog(text);
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        CheckLine(text.substr(pos, end == std::string_view::npos ? text.size() - pos : end - pos));
        pos = end == std::string_view::npos ? text.size() : end + 1;
    }
    return 0;
}
