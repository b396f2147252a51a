// Input: a first byte (bits 0-5: the segment size less one; bit 6: a firmware
// that answers only V; bit 7: listen only) and the bytes an slcan adapter
// sends once the library is on the bus with two of its frames awaiting
// answers. The line reader must cut the same lines and the session end in
// the same state whole and in segments; each line is text of at most its
// kind's length, or a BEL; every frame taken is in range and stamped in
// order, never after its read came; a frame line read goes out again as a
// frame command that reads back the same; everything the session writes is
// a whole command it knows, never a bare CR nor Z.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/slcan/SlcanSession.h"
#include "simulator/slcan/SlcanCommands.h"
#include "simulator/slcan/SlcanLines.h"

namespace {

using namespace zarnsim::slcan;

constexpr uint64_t kMs = 1'000'000;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool InRange(const CanFrame& frame) {
    const uint32_t max =
        frame.format == IdentifierFormat::Extended ? kMaxExtendedIdentifier : kMaxStdIdentifier;
    return frame.id <= max && frame.length <= kMaxCanDataBytes;
}

// A command the session may write: whole, known, never a bare CR nor Z.
void CheckCommand(const std::string& command) {
    Check(command.size() >= 2 && command.back() == '\r');
    Check(command.find('\r') == command.size() - 1);
    Check(command[0] != 'Z');
    const std::string_view text(command.data(), command.size() - 1);
    if (text == "C" || text == "O" || text == "L" || text == "V" || text == "F") {
        return;
    }
    if (text.size() == 2 && text[0] == 'S') {
        Check(text[1] >= '0' && text[1] <= '8');
        return;
    }
    const SlcanLine parsed = ParseSlcanLine(text);
    Check(parsed.kind == SlcanLine::Kind::Frame || parsed.kind == SlcanLine::Kind::RemoteFrame);
    Check(!parsed.adapterMs && InRange(parsed.frame));
}

struct Outcome {
    std::vector<CanFrame> frames;
    std::vector<std::string> writes;
    std::vector<std::string> events;
    std::string summary;
    bool channelOpen = false;
    uint8_t status = 0;
};

struct Run {
    SlcanSession session{500000, 3000 * kMs};
    uint64_t nowNs = 0;
    Outcome outcome;

    void Drain() {
        std::string out;
        while (session.NextWrite(out, nowNs)) {
            CheckCommand(out);
            outcome.writes.push_back(out);
        }
    }
    void At(uint64_t ms, std::string_view bytes = {}) { AtNs(ms * kMs, bytes); }
    void AtNs(uint64_t ns, std::string_view bytes) {
        nowNs = ns;
        session.Received(bytes, nowNs);
        session.Tick(nowNs);
        Drain();
    }
};

Outcome Read(std::string_view text, size_t step, bool silent, bool listenOnly) {
    Run run;
    run.At(0);
    if (silent) {
        run.At(500);
        run.At(510, "a1b2c3d github.com/normaldotcom/canable-fw.git\r");
        run.At(1010);
    } else {
        run.At(1, "\r");
        run.At(2, "V1013\r");
        run.At(3, "\r");
    }
    Check(run.session.Open() && run.session.AnswersCommands() == !silent);
    run.nowNs = 2000 * kMs;
    Check(run.session.GoOnline(listenOnly ? ChannelMode::ListenOnly : ChannelMode::Normal, true,
                               run.nowNs));
    run.Drain();
    if (!silent) {
        run.At(2000, "\r");
    }
    const CanFrame first{0x123, IdentifierFormat::Standard, 2, {0xAA, 0x55}};
    const CanFrame second{0x18FEF100, IdentifierFormat::Extended, 0, {}};
    const SlcanSession::SendResult expected =
        listenOnly ? SlcanSession::SendResult::ListenOnly : SlcanSession::SendResult::Queued;
    Check(run.session.SendFrame(first) == expected && run.session.SendFrame(second) == expected);
    run.Drain();

    // The adapter's bytes, a read each segment, each a little later than the
    // one before (all well within an answer's wait, so that whole and in
    // segments see the same answers in time).
    uint64_t lastStampNs = 0;
    for (size_t pos = 0; pos < text.size(); pos += step) {
        run.AtNs(2100 * kMs + pos, text.substr(pos, step));
        std::vector<AdapterFrame> frames;
        run.session.TakeAdapterFrames(frames);
        for (const AdapterFrame& frame : frames) {
            Check(InRange(frame.frame) && !frame.frame.remote);
            Check(frame.stampNs >= lastStampNs && frame.stampNs <= run.nowNs);
            Check(frame.arrivalNs == run.nowNs);
            Check(!frame.adapterMs || *frame.adapterMs < kAdapterStampWrapMs);
            lastStampNs = frame.stampNs;
            run.outcome.frames.push_back(frame.frame);
        }
    }
    run.At(10000); // every answer's wait over, a status poll due
    Check(run.session.NextCheckNs() > run.nowNs);

    std::vector<AdapterEvent> events;
    run.session.TakeEvents(events);
    for (const AdapterEvent& event : events) {
        Check(!event.text.empty());
        run.outcome.events.push_back(event.text);
    }
    const AdapterCounters& counters = run.session.Counters();
    Check(counters.framesReceived == run.outcome.frames.size());
    // Every frame written has had its answer or its wait, where answers are awaited.
    const uint64_t answered =
        counters.framesConfirmed + counters.framesRefused + counters.framesUnanswered;
    Check(answered == (silent ? 0 : counters.framesSent));
    if (listenOnly) {
        Check(counters.framesSent == 0 && counters.sendsListenOnly == 2);
    }
    run.outcome.summary = run.session.Summary();
    run.outcome.channelOpen = run.session.ChannelOpen();
    run.outcome.status = run.session.StatusFlagsNow();
    return run.outcome;
}

void CheckLines(std::string_view text, size_t step) {
    LineReader whole;
    std::vector<std::string> lines;
    whole.Feed(text, lines);
    LineReader split;
    std::vector<std::string> splitLines;
    for (size_t pos = 0; pos < text.size(); pos += step) {
        split.Feed(text.substr(pos, step), splitLines);
    }
    Check(lines == splitLines);
    Check(whole.LinesTooLong() == split.LinesTooLong());
    Check(whole.LinesNotText() == split.LinesNotText());
    Check(whole.PendingBytes() == split.PendingBytes());
    for (const std::string& line : lines) {
        if (line == "\a") {
            continue;
        }
        Check(line.empty() || line.size() <= MaxLineLength(line[0]));
        for (const char c : line) {
            Check(c >= 0x20 && c < 0x7F);
        }
        // A frame read goes out again as the command that reads back the same.
        const SlcanLine parsed = ParseSlcanLine(line);
        if (parsed.kind == SlcanLine::Kind::Frame || parsed.kind == SlcanLine::Kind::RemoteFrame) {
            Check(InRange(parsed.frame));
            std::string command;
            AppendFrameCommand(parsed.frame, command);
            CheckCommand(command);
            const SlcanLine again =
                ParseSlcanLine(std::string_view(command).substr(0, command.size() - 1));
            Check(again.kind == parsed.kind && again.frame == parsed.frame);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t step = 1 + data[0] % 64;
    const bool silent = (data[0] & 0x40) != 0;
    const bool listenOnly = (data[0] & 0x80) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    CheckLines(text, step);
    const Outcome whole = Read(text, text.size() + 1, silent, listenOnly);
    const Outcome split = Read(text, step, silent, listenOnly);
    Check(whole.frames == split.frames);
    Check(whole.writes == split.writes);
    Check(whole.events == split.events);
    Check(whole.summary == split.summary);
    Check(whole.channelOpen == split.channelOpen && whole.status == split.status);
    return 0;
}
