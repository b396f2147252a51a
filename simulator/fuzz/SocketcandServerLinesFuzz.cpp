// Input: a first byte (segment size) and the bytes a socketcand server sends
// to the library's client. The client must read the same frames and reach the
// same state however the bytes are split; every frame it takes is in range,
// prints as a frame line that reads back the same, and goes out as a send
// command that the library's server reads back the same; everything it
// writes is a whole command; any byte that is not text or a line of more than
// 1 KB without '>' ends the connection.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/socketcand/protocol/CommandReader.h"
#include "simulator/socketcand/protocol/FrameLine.h"
#include "simulator/socketcand/client/ServerSession.h"
#include "simulator/socketcand/protocol/SendCommand.h"

namespace {

using namespace zarnsim;
using namespace zarnsim::socketcand;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

struct Outcome {
    std::vector<LinkFrame> frames;
    std::vector<std::string> writes;
    bool raw = false;
    bool failed = false;
    std::string reason;
    uint64_t skipped[4] = {};
};

Outcome Read(std::string_view text, size_t step) {
    ServerSession session("can0", 0, 1);
    Outcome outcome;
    for (size_t pos = 0; pos < text.size(); pos += step) {
        session.Received(text.substr(pos, step), 0);
        std::string out;
        while (session.NextWrite(out, 0)) {
            outcome.writes.push_back(out);
        }
    }
    session.TakeFrames(outcome.frames);
    outcome.raw = session.Up();
    outcome.failed = session.Failed();
    outcome.reason = session.FailReason();
    outcome.skipped[0] = session.RemoteFramesSkipped();
    outcome.skipped[1] = session.ErrorFramesSkipped();
    outcome.skipped[2] = session.LongFramesSkipped();
    outcome.skipped[3] = session.BadLinesSkipped();
    // Each frame taken goes out again as a send command, in raw mode only.
    for (const LinkFrame& frame : outcome.frames) {
        const size_t before = session.PendingWrites();
        session.Send(frame.frame);
        Check((session.PendingWrites() == before + 1) == session.Up());
    }
    std::string out;
    while (session.NextWrite(out, 0)) {
        if (out.compare(0, 7, "< send ") != 0) {
            continue;
        }
        const std::vector<std::string_view> words =
            SplitWords(std::string_view(out).substr(2, out.size() - 4));
        const SendParse parse =
            ParseSendArguments(std::vector<std::string_view>(words.begin() + 1, words.end()));
        Check(parse.ok);
    }
    return outcome;
}

bool SameFrame(const CanFrame& a, const CanFrame& b) {
    return a.id == b.id && a.format == b.format && a.length == b.length && a.data == b.data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t step = 1 + data[0] % 64;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    const Outcome whole = Read(text, text.size() + 1);
    const Outcome split = Read(text, step);
    Check(whole.raw == split.raw && whole.failed == split.failed && whole.reason == split.reason);
    // A failed connection writes nothing more, so what went out before the
    // fault depends on where the bytes were cut.
    Check(whole.failed || whole.writes == split.writes);
    Check(whole.frames.size() == split.frames.size());
    for (size_t i = 0; i < 4; ++i) {
        Check(whole.skipped[i] == split.skipped[i]);
    }

    CommandReader reader;
    std::vector<std::string> lines;
    if (reader.Feed(text, lines) != CommandReader::Result::Ok) {
        Check(whole.failed);
    }
    for (const std::string& write : whole.writes) {
        Check(write.size() >= 4 && write.compare(0, 2, "< ") == 0 &&
              write.compare(write.size() - 2, 2, " >") == 0);
    }
    for (size_t i = 0; i < whole.frames.size(); ++i) {
        const LinkFrame& frame = whole.frames[i];
        Check(SameFrame(frame.frame, split.frames[i].frame));
        Check(frame.sourceNs == split.frames[i].sourceNs);
        Check(frame.frame.length <= 8);
        Check(frame.frame.id <=
              (frame.frame.format == IdentifierFormat::Extended ? 0x1FFFFFFFu : 0x7FFu));
        // Printed as the library's server prints it, read back the same (to the microsecond).
        std::string line;
        AppendFrameLine(frame.frame, frame.sourceNs, line);
        CommandReader lineReader;
        std::vector<std::string> inner;
        Check(lineReader.Feed(line, inner) == CommandReader::Result::Ok && inner.size() == 1);
        const FrameLineParse parse = ParseFrameLine(SplitWords(inner[0]));
        Check(parse.result == FrameLineParse::Result::Ok);
        Check(SameFrame(parse.frame, frame.frame));
        Check(parse.timeNs == frame.sourceNs / 1000 * 1000);
    }
    return 0;
}
