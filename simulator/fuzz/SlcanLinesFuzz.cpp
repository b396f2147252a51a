// Input: three bytes of settings, then what an slcan adapter sends.
//   byte 0: bits 0-5 the segment size less one; bit 6 listen only
//   byte 1: bits 0-2 the firmware family that opens: its answers to C, V,
//           v/N and the rate as its source gives them; the last family
//           answers V with the input's first line (up to its CR, which ends
//           it), so that any text, long or with TABs, is identified;
//           bit 3: a status poll answered before the adapter's bytes
//   byte 2: the flags of that answer (Fxx)
// The session opens on that family's answers (an open that fails writes
// nothing more and says why), goes online (M1 answered where the family
// listens only so), with two of its frames awaiting answers and perhaps its
// status read (and f asked after it, where the family names its bus state),
// and reads the rest of the input: frames with stamps of 4 or 8 digits or
// other characters after them, answers, status flags, text. Every command
// the adapter's bytes can answer is written before they come, so the line
// reader must cut the same lines and the session end in the same state
// whole and in segments. Each line is text (TABs too) of at most
// kMaxLineLength characters, or a BEL; every frame taken is in range and
// stamped in order, never after its read came; a frame line read goes out
// again as a frame command that reads back the same; everything the session
// writes is a whole command it knows, never a bare CR, Z nor N with digits.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/HexText.h"
#include "simulator/slcan/SlcanCommands.h"
#include "simulator/slcan/SlcanLines.h"
#include "simulator/slcan/SlcanSession.h"

namespace {

using namespace zarnsim::slcan;

constexpr uint64_t kMs = 1'000'000;

// A finding names the check that failed.
void Check(bool condition, int line = __builtin_LINE()) {
    if (!condition) {
        std::fprintf(stderr, "SlcanLinesFuzz.cpp:%d: check failed\n", line);
        std::abort();
    }
}

bool InRange(const CanFrame& frame) {
    const uint32_t max =
        frame.format == IdentifierFormat::Extended ? kMaxExtendedIdentifier : kMaxStdIdentifier;
    return frame.id <= max && frame.length <= kMaxCanDataBytes;
}

// A command the session may write: whole, known, never a bare CR, Z nor N with digits.
void CheckCommand(const std::string& command) {
    Check(command.size() >= 2 && command.back() == '\r');
    Check(command.find('\r') == command.size() - 1);
    const std::string_view text(command.data(), command.size() - 1);
    if (text == "C" || text == "O" || text == "L" || text == "M1" || text == "V" || text == "v" ||
        text == "N" || text == "F" || text == "f") {
        return;
    }
    if (text.size() == 2 && text[0] == 'S') {
        Check((text[1] >= '0' && text[1] <= '9') || (text[1] >= 'A' && text[1] <= 'D'));
        return;
    }
    const SlcanLine parsed = ParseSlcanLine(text);
    Check(parsed.kind == SlcanLine::Kind::Frame || parsed.kind == SlcanLine::Kind::RemoteFrame);
    Check(!parsed.stamp && parsed.trailing == 0 && InRange(parsed.frame));
}

// How each family answers the open: C, V, the probe v or N, the rate.
struct Opening {
    const char* close;
    const char* version; // nullptr: the input's first line
    const char* probe;   // "": no answer (none asked, or none given)
    const char* rate;
};
constexpr Opening kFamilies[] = {
    {"\r", "V1013\r", "\a", "\r"},                                            // LAWICEL
    {"", "8ca5d39 https://github.com/normaldotcom/canable-fw.git\r", "", ""}, // CANable 1.x
    {"",
     "v2.0-17-gabcdef0-dirty github.com:some-long-user-name/"
     "canable2-fw-with-a-much-longer-name.git\r",
     "", ""},                           // CANable 2.x, a long V
    {"\a", "VL2K4\r", "", "\r"},        // VL2K: events, f, 8-digit stamps in µs
    {"\a", "V0100\r", "v0108\r", "\r"}, // USBtin: states
    {"\r", "V1013\r", "V1013\r", "\r"}, // the Arduino sketch: 8-digit stamps in ms
    {"", "+Board: MKS\tMCU: STM32G431\tSlcan: 105\tClock: 160\r", "", "\r"}, // CANable 2.5: M1
    {"\r", nullptr, "\a", "\r"},                                             // any V at all
};
constexpr size_t kFamilyCount = sizeof(kFamilies) / sizeof(kFamilies[0]);

struct Outcome {
    std::vector<CanFrame> frames;
    std::vector<std::string> writes;
    std::vector<std::string> events;
    std::string summary;
    std::string failure;
    bool channelOpen = false;
    uint8_t status = 0;
};

struct Run {
    explicit Run(bool listenOnly)
        : session(500000, SlcanSession::kOpenTimeNs,
                  listenOnly ? ChannelMode::ListenOnly : ChannelMode::Normal) {}

    SlcanSession session;
    uint64_t nowNs = 0;
    Outcome outcome;

    void Drain() {
        std::string out;
        while (session.NextWrite(out, nowNs)) {
            CheckCommand(out);
            outcome.writes.push_back(out);
        }
    }
    void AtNs(uint64_t ns, std::string_view bytes) {
        nowNs = ns;
        session.Received(bytes, nowNs);
        session.Tick(nowNs);
        Drain();
    }
};

void TakeEvents(Run& run) {
    std::vector<AdapterEvent> events;
    run.session.TakeEvents(events);
    for (const AdapterEvent& event : events) {
        Check(!event.text.empty());
        run.outcome.events.push_back(event.text);
    }
}

// The family's answer to a command of the open.
std::string_view AnswerTo(char command, const Opening& family, std::string_view version) {
    switch (command) {
    case 'C':
        return family.close;
    case 'V':
        return family.version != nullptr ? std::string_view(family.version) : version;
    case 'v':
    case 'N':
        return family.probe;
    case 'S':
        return family.rate;
    default:
        return {};
    }
}

// The open on the family's answers, each 1 ms after its command, the
// session's deadlines in between; false when it failed, as it may (a family
// that cannot listen only, a V that tells nothing).
bool Open(Run& run, const Opening& family, std::string_view version) {
    size_t answered = 0;
    std::string due;
    uint64_t dueNs = 0;
    for (int guard = 0; guard < 1000 && run.session.Opening(); ++guard) {
        for (; answered < run.outcome.writes.size(); ++answered) {
            const std::string_view answer =
                AnswerTo(run.outcome.writes[answered][0], family, version);
            if (!answer.empty()) {
                due += answer;
                dueNs = run.nowNs + kMs;
            }
        }
        const uint64_t next = run.session.NextCheckNs();
        if (!due.empty() && dueNs < next) {
            run.AtNs(dueNs, due);
            due.clear();
        } else {
            run.AtNs(next, {});
        }
    }
    TakeEvents(run);
    Check(!run.session.Opening());
    if (run.session.Failed()) {
        Check(!run.session.FailReason().empty());
        const size_t written = run.outcome.writes.size();
        run.AtNs(run.nowNs + 1000 * kMs, "V1013\r\r\a");
        Check(run.outcome.writes.size() == written && run.session.NextCheckNs() == UINT64_MAX);
        run.outcome.failure = run.session.FailReason();
        return false;
    }
    return true;
}

Outcome Read(std::string_view text, size_t step, bool listenOnly, const Opening& family, bool poll,
             uint8_t flags) {
    Run run(listenOnly);
    run.Drain();
    std::string_view version;
    if (family.version == nullptr) {
        const size_t cr = text.find('\r');
        version = text.substr(0, cr == std::string_view::npos ? text.size() : cr + 1);
        text.remove_prefix(version.size());
    }
    if (!Open(run, family, version)) {
        return run.outcome;
    }
    const uint64_t onlineNs = run.nowNs + 10 * kMs;
    run.nowNs = onlineNs;
    Check(run.session.GoOnline(listenOnly ? ChannelMode::ListenOnly : ChannelMode::Normal, true,
                               run.nowNs));
    run.Drain();
    if (!run.outcome.writes.empty() && run.outcome.writes.back() == kSilentCommand) {
        run.AtNs(run.nowNs + kMs, "\r"); // then O
    }
    const CanFrame first{0x123, IdentifierFormat::Standard, 2, {0xAA, 0x55}};
    const CanFrame second{0x18FEF100, IdentifierFormat::Extended, 0, {}};
    const SlcanSession::SendResult expected =
        listenOnly ? SlcanSession::SendResult::ListenOnly : SlcanSession::SendResult::Queued;
    const bool open = run.session.ChannelOpen();
    if (open) {
        Check(run.session.SendFrame(first) == expected &&
              run.session.SendFrame(second) == expected);
    }
    run.Drain();
    if (poll) {
        // The status read, where the family has it, and its answer.
        run.AtNs(onlineNs + SlcanSession::kStatusPeriodNs, {});
        std::string answer = "F";
        AppendHexByte(answer, flags);
        run.AtNs(run.nowNs + kMs, answer + "\r");
    }
    const uint64_t bytesNs = run.nowNs + kMs;

    // The adapter's bytes, a read each segment, each a little later than the
    // one before (all well within an answer's wait, so that whole and in
    // segments see the same answers in time).
    uint64_t lastStampNs = 0;
    for (size_t pos = 0; pos < text.size(); pos += step) {
        run.AtNs(bytesNs + pos, text.substr(pos, step));
        std::vector<AdapterFrame> frames;
        run.session.TakeAdapterFrames(frames);
        for (const AdapterFrame& frame : frames) {
            Check(InRange(frame.frame) && !frame.frame.remote);
            Check(frame.stampNs >= lastStampNs && frame.stampNs <= run.nowNs);
            Check(frame.arrivalNs == run.nowNs);
            Check(!frame.adapterTime || frame.adapterTime->wrapNs == 0 ||
                  frame.adapterTime->ns < frame.adapterTime->wrapNs);
            lastStampNs = frame.stampNs;
            run.outcome.frames.push_back(frame.frame);
        }
    }
    run.AtNs(bytesNs + 10000 * kMs, {}); // every answer's wait over, a status poll due
    Check(run.session.NextCheckNs() > run.nowNs);

    TakeEvents(run);
    const AdapterCounters& counters = run.session.Counters();
    Check(counters.framesReceived == run.outcome.frames.size());
    Check(counters.framesTrailing <= counters.framesReceived);
    // Every frame written has had its answer or its wait, where answers are awaited.
    const uint64_t answered =
        counters.framesConfirmed + counters.framesRefused + counters.framesUnanswered;
    Check(answered == (run.session.AnswersCommands() ? counters.framesSent : 0));
    if (listenOnly) {
        Check(counters.framesSent == 0 && counters.sendsListenOnly == (open ? 2u : 0u));
    }
    run.outcome.summary = run.session.Summary();
    run.outcome.channelOpen = run.session.ChannelOpen();
    run.outcome.status = run.session.StatusEventsNow();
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
        Check(line.size() <= kMaxLineLength);
        for (const char c : line) {
            Check((c >= 0x20 && c < 0x7F) || c == '\t');
        }
        // A frame read goes out again as the command that reads back the same.
        const SlcanLine parsed = ParseSlcanLine(line);
        if (parsed.kind == SlcanLine::Kind::Frame || parsed.kind == SlcanLine::Kind::RemoteFrame) {
            Check(InRange(parsed.frame));
            Check(!parsed.stamp || parsed.stamp->digits == 4 || parsed.stamp->digits == 8);
            Check(!(parsed.stamp && parsed.trailing != 0));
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
    if (size < 3) {
        return 0;
    }
    const size_t step = 1 + data[0] % 64;
    const bool listenOnly = (data[0] & 0x40) != 0;
    const Opening& family = kFamilies[(data[1] & 0x07) % kFamilyCount];
    const bool poll = (data[1] & 0x08) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);

    CheckLines(text, step);
    const Outcome whole = Read(text, text.size() + 1, listenOnly, family, poll, data[2]);
    const Outcome split = Read(text, step, listenOnly, family, poll, data[2]);
    Check(whole.frames == split.frames);
    Check(whole.writes == split.writes);
    Check(whole.events == split.events);
    Check(whole.summary == split.summary);
    Check(whole.failure == split.failure);
    Check(whole.channelOpen == split.channelOpen && whole.status == split.status);
    return 0;
}
