/*
 * Runs the host's side of an slcan adapter conversation as a state machine driven only by the
 * calls it gets: commands are queued as Write records, handed out one by one by NextWrite, and the
 * awaited ones move into m_awaited with a deadline. Received splits the bytes into lines and
 * routes each to a frame, a counter or Answer, which matches it against the oldest awaited command
 * that can take it. Tick expires deadlines, retries V, enforces the open's end and schedules the
 * status poll. The open goes C, V, optional probes, Identify, optional second C, then the rate;
 * GoOnline and GoOffline then drive the channel.
 */
#include "simulator/slcan/SlcanSession.h"

#include <limits>
#include <utility>

#include "base/HexText.h"
#include "simulator/slcan/SlcanCommands.h"
#include "simulator/slcan/SlcanFamilyRates.h"
#include "simulator/slcan/SlcanFamilyText.h"

namespace zarnsim::slcan {

namespace {

using Kind = SlcanLine::Kind;

} // namespace

// m_generation starts at 0, so commands queued before any Go Online carry generation 0 and never
// count as current for the online-only answers.
SlcanSession::SlcanSession(uint32_t bitRate, uint64_t openEndNs, ChannelMode mode,
                           uint32_t connection, std::vector<std::string>* summaries)
    : m_bitRate(bitRate), m_linkMode(mode), m_connection(connection), m_summaries(summaries),
      m_openEndNs(openEndNs) {
    // A rate no family supports fails before anything is queued, so NextWrite returns false from
    // the start and the session never writes.
    if (!IsSlcanFamilyRate(bitRate)) {
        Fail("the rate " + std::to_string(bitRate) + " is not one of the adapter's (" +
             SlcanRatesListText(AllSlcanFamilyRates()) + ")");
        return;
    }
    // The open starts from a closed channel; its answer is awaited, and an answer or a timeout
    // both move the open on to V.
    Queue(kCloseCommand, Command::OpenClose, true);
}

void SlcanSession::Queue(std::string text, Command command, bool awaited) {
    // The generation is stamped when the command is queued, not when it is written, so a command
    // queued before a Go Online and written after it still counts as stale.
    m_writes.push_back(Write{std::move(text), command, awaited, m_generation});
}

// The answer deadline starts at the moment of writing, not of queueing: a command that waits in
// m_writes does not use up its kAnswerWaitNs.
bool SlcanSession::NextWrite(std::string& out, uint64_t nowNs) {
    out.clear();
    if (m_writes.empty()) {
        return false;
    }
    Write write = std::move(m_writes.front());
    m_writes.pop_front();
    if (write.awaited) {
        // With kMaxAwaited (1024) commands outstanding, the oldest is given up as unanswered to
        // make room, so the queue stays bounded while the adapter stays silent.
        if (m_awaited.size() >= kMaxAwaited) {
            const Awaited oldest = m_awaited.front();
            m_awaited.pop_front();
            Unanswered(oldest, nowNs);
        }
        m_awaited.push_back(Awaited{write.command, nowNs + kAnswerWaitNs, write.generation});
    }
    // framesSent counts frames handed to the port, whether or not an answer is awaited for them.
    if (write.command == Command::Frame) {
        ++m_counters.framesSent;
    }
    out = std::move(write.text);
    return true;
}

void SlcanSession::Received(std::string_view bytes, uint64_t nowNs) {
    // After Fail nothing more is read: frames and answers arriving later are not even counted.
    if (Failed() || bytes.empty()) {
        return;
    }
    m_lines.clear();
    m_reader.Feed(bytes, m_lines);
    // The reader's totals are copied, not added, so they stay the running counts kept by the
    // reader.
    m_counters.linesTooLong = m_reader.LinesTooLong();
    m_counters.linesNotText = m_reader.LinesNotText();
    // Only the frames appended by this call are passed to StampRead, starting at index first;
    // frames left from earlier calls and not yet taken keep their stamps.
    const size_t first = m_frames.size();
    for (const std::string& line : m_lines) {
        // An answer can fail the open partway through a batch; the lines after it are dropped.
        if (Failed()) {
            break;
        }
        HandleLine(line, nowNs);
    }
    m_stamps.StampRead(m_frames, first, nowNs);
}

void SlcanSession::HandleLine(const std::string& line, uint64_t nowNs) {
    const SlcanLine parsed = ParseSlcanLine(line);
    switch (parsed.kind) {
    case Kind::Frame:
        TakeFrame(parsed);
        break;
    case Kind::RemoteFrame:
        // Remote and FD frames are counted but not delivered, since only classic data frames are
        // passed on.
        ++m_counters.remoteFramesSkipped;
        break;
    case Kind::FdFrame:
        ++m_counters.fdFramesSkipped;
        break;
    case Kind::BadFrame:
        ++m_counters.otherLinesSkipped;
        break;
    case Kind::Sent:
    case Kind::Done:
    case Kind::Refused:
    case Kind::Status:
    case Kind::Version:
    case Kind::Text:
        // Text lines go through Answer as well, because V, v, N and f answer with free text;
        // unmatched text ends up in otherLinesSkipped there.
        Answer(parsed, line, nowNs);
        break;
    }
}

// A frame while the channel is open, with the adapter's stamp read as its
// family counts it.
void SlcanSession::TakeFrame(const SlcanLine& parsed) {
    // Frames arriving before O is written, after a refused O, or offline are dropped and counted,
    // never queued.
    if (!m_channelOpen) {
        ++m_counters.framesWhileClosed;
        return;
    }
    AdapterFrame frame;
    frame.frame = parsed.frame;
    if (parsed.stamp) {
        // A four-digit stamp is read with the family's stamp4 rule; any other digit count uses
        // stamp8.
        frame.adapterTime = AdapterTimeOf(
            parsed.stamp->value, parsed.stamp->digits == 4 ? m_rules.stamp4 : m_rules.stamp8);
    }
    // The frame is still delivered with trailing characters; they are only counted.
    if (parsed.trailing != 0) {
        ++m_counters.framesTrailing;
    }
    m_frames.push_back(frame);
    ++m_counters.framesReceived;
}

bool SlcanSession::Fits(Command command, SlcanLine::Kind kind) {
    // A BEL fits any command, so a refusal always goes to the oldest awaited command.
    if (kind == Kind::Refused) {
        return true;
    }
    switch (command) {
    case Command::Version:
    case Command::Probe:
        return kind == Kind::Version || kind == Kind::Text;
    case Command::Status:
        return kind == Kind::Status;
    case Command::NodeState:
        return kind == Kind::Text;
    case Command::Frame:
        return kind == Kind::Sent || kind == Kind::Done;
    // These commands are answered only by a bare CR (Done), which is handled after the switch.
    case Command::OpenClose:
    case Command::Rate:
    case Command::Mode:
    case Command::ChannelOn:
    case Command::ChannelOff:
        break;
    }
    return kind == Kind::Done;
}

void SlcanSession::Answer(const SlcanLine& parsed, const std::string& line, uint64_t nowNs) {
    size_t match = 0;
    // Finds the oldest awaited command this line can answer; e.g. with [Frame, Status] awaited and
    // an F line arriving, the Frame does not fit, Status at index 1 does, so match is 1.
    while (match < m_awaited.size() && !Fits(m_awaited[match].command, parsed.kind)) {
        ++match;
    }
    // No command could take the line: free text is treated as noise, while a CR, BEL, z/Z, V or F
    // reply with nothing waiting for it counts as unexpected.
    if (match == m_awaited.size()) {
        if (parsed.kind == Kind::Text) {
            ++m_counters.otherLinesSkipped;
        } else {
            ++m_counters.unexpectedAnswers;
        }
        return;
    }
    // The adapter answers in order: the commands before this one lost their answers.
    const std::vector<Awaited> lost(m_awaited.begin(), m_awaited.begin() + match);
    const Awaited answered = m_awaited[match];
    m_awaited.erase(m_awaited.begin(), m_awaited.begin() + match + 1);
    for (const Awaited& awaited : lost) {
        Unanswered(awaited, nowNs);
    }
    // A lost command's timeout handling may have failed the open; then the matched answer is not
    // acted on.
    if (!Failed()) {
        Answered(answered, parsed, line, nowNs);
    }
}

void SlcanSession::Answered(const Awaited& awaited, const SlcanLine& parsed,
                            const std::string& line, uint64_t nowNs) {
    const bool refused = parsed.kind == Kind::Refused;
    // current is false for answers to commands queued before the latest Go Online, or arriving
    // while offline; the channel-opening replies below ignore those.
    const bool current = awaited.generation == m_generation && m_online;
    switch (awaited.command) {
    case Command::OpenClose:
        // A BEL too: adapters refuse C while their channel is closed already.
        if (Opening() && m_step == OpenStep::Close) {
            // Only the first C of the open records an answer; the second C (CloseAgain) moves the
            // open on to the rate whether it is answered or not.
            m_closeAnswered = true;
        }
        AfterOpeningClose();
        break;
    case Command::Version:
        AnsweredVersion(parsed, line, nowNs);
        break;
    case Command::Probe:
        if (Opening() && m_step == OpenStep::Probe) {
            // m_probe chooses which slot the answer fills: 'v' the details, anything else the
            // serial; a BEL is recorded as such so the identification can tell it from silence.
            SlcanProbeAnswer& answer = m_probe == 'v' ? m_probes.details : m_probes.serial;
            answer = refused ? SlcanProbeAnswer::Bel() : SlcanProbeAnswer::Text(line);
            ProbeOrIdentify(nowNs);
        }
        break;
    case Command::Rate:
        // A late answer to S, after the deadline already opened or failed the session, is ignored.
        if (!Opening() || m_step != OpenStep::Rate) {
            break;
        }
        if (refused) {
            Fail("the adapter refused the rate " + SlcanRateText(m_bitRate));
            break;
        }
        // Open here means the open sequence is done; the CAN channel itself is still closed until
        // Go Online.
        m_phase = Phase::Open;
        break;
    case Command::Mode:
        if (!current || !m_channelOpen) {
            break;
        }
        if (refused) {
            ++m_counters.commandsRefused;
            ChannelLost(std::string("the adapter refused ") + ModeText() + " (BEL)");
            break;
        }
        // The Mode command was answered: O now follows it, awaited where the family answers.
        Queue(kOpenCommand, Command::ChannelOn, m_rules.answers);
        break;
    case Command::ChannelOn:
        if (refused) {
            ++m_counters.commandsRefused;
            // A refused O or L is always counted, but only a current one on an open channel closes
            // it and is said.
            if (current && m_channelOpen) {
                ChannelLost(std::string("the adapter refused ") +
                            (m_mode == ChannelMode::ListenOnly &&
                                     m_rules.listenOnly == SlcanListenOnly::LCommand
                                 ? "L"
                                 : "O") +
                            " (BEL)");
            }
        }
        break;
    case Command::ChannelOff:
        if (refused) {
            ++m_counters.commandsRefused;
        }
        break;
    case Command::Status:
        // Status and node-state answers are handled by their own helpers, which check the
        // generation themselves.
        AnsweredStatus(awaited, parsed);
        break;
    case Command::NodeState:
        AnsweredNodeState(awaited, parsed, line);
        break;
    case Command::Frame:
        if (refused) {
            ++m_counters.framesRefused;
            SayOnce(AdapterEvent::Kind::FrameRefused,
                    "the adapter refused a frame (BEL): refused frames are counted");
        } else {
            // A CR or z/Z both count as confirmation.
            ++m_counters.framesConfirmed;
        }
        break;
    }
}

void SlcanSession::AnsweredVersion(const SlcanLine& parsed, const std::string& line,
                                   uint64_t nowNs) {
    // A late or stray V answer outside the Version step has no effect on the open.
    if (!Opening() || m_step != OpenStep::Version) {
        return;
    }
    if (parsed.kind == Kind::Refused) {
        // Perhaps the rest of something else before V: asked again after a wait.
        ++m_counters.commandsRefused;
        m_versionRefused = true;
        m_versionRetry = true;
        // The retry is not queued here; Tick re-asks V once m_versionRetryNs passes, checking the
        // open's remaining time then.
        m_versionRetryNs = nowNs + kAnswerWaitNs;
        return;
    }
    m_probes.version = SlcanProbeAnswer::Text(line);
    // The V text is stored as the first probe answer; ProbeOrIdentify decides whether v or N is
    // still needed.
    ProbeOrIdentify(nowNs);
}

void SlcanSession::AnsweredStatus(const Awaited& awaited, const SlcanLine& parsed) {
    // Cleared on every answer, so Polling can schedule the next F.
    m_statusInFlight = false;
    if (parsed.kind == Kind::Refused) {
        ++m_counters.commandsRefused;
        // A BEL before any F was ever answered stops polling for the rest of the session; once one
        // F has been answered, a later refusal is only counted.
        if (!m_statusAnswered) {
            StatusUnanswered("the adapter refuses F (BEL): the bus status is not read");
        }
        return;
    }
    m_statusAnswered = true;
    // m_statusAnswered is set even for a stale answer: the adapter has shown it answers F.
    if (awaited.generation != m_generation || !m_online || !m_watch) {
        return;
    }
    std::string said = m_watch->ReadFlags(parsed.status);
    if (!said.empty()) {
        Say(AdapterEvent::Kind::StatusChanged, std::move(said), m_watch->Events());
    }
    // f follows an F answer only where the watch asks for it and f has not failed before.
    if (m_watch->WantsNodeState() && !m_nodeStateUnanswering && m_channelOpen) {
        Queue(kNodeStateCommand, Command::NodeState, true);
    }
}

void SlcanSession::AnsweredNodeState(const Awaited& awaited, const SlcanLine& parsed,
                                     const std::string& line) {
    const std::optional<SlcanNodeState> state =
        parsed.kind == Kind::Text ? ParseSlcanNodeState(line) : std::nullopt;
    // Either a BEL or text that names no state makes f count as refused and stops it being asked
    // again.
    if (!state) {
        ++m_counters.commandsRefused; // BEL, or a line that names no state
        m_nodeStateUnanswering = true;
        return;
    }
    // A stale node state still counts as an answer but does not change the watch.
    if (awaited.generation != m_generation || !m_online || !m_watch) {
        return;
    }
    std::string said = m_watch->ReadNodeState(*state);
    if (!said.empty()) {
        Say(AdapterEvent::Kind::StatusChanged, std::move(said), m_watch->Events());
    }
}

void SlcanSession::StatusUnanswered(const char* why) {
    m_statusUnanswering = true;
    // NoStatus is said once only, however many times F goes unanswered or is refused.
    SayOnce(AdapterEvent::Kind::NoStatus, why);
}

// C at the open answered or not: the version is asked next, or after the
// second C the rate is set.
void SlcanSession::AfterOpeningClose() {
    // Called both when C is answered and when it times out, so a silent adapter still reaches V.
    if (Opening() && m_step == OpenStep::Close) {
        AskVersion();
    } else if (Opening() && m_step == OpenStep::CloseAgain) {
        SetRate();
    }
}

// The command before O that makes it listen only.
const char* SlcanSession::ModeText() const {
    // M1ThenO uses M1; both LThenO and LCommand use L here.
    return m_rules.listenOnly == SlcanListenOnly::M1ThenO ? "M1" : "L";
}

void SlcanSession::ChannelLost(const std::string& why) {
    // The channel stays closed until the next Go Online; SendFrame and TakeFrame then count
    // instead of acting.
    m_channelOpen = false;
    Say(AdapterEvent::Kind::ChannelRefused,
        why + ": the channel stays closed, nothing is received or sent");
}

void SlcanSession::Unanswered(const Awaited& awaited, uint64_t nowNs) {
    switch (awaited.command) {
    case Command::OpenClose:
        ++m_counters.commandsUnanswered;
        // A C that went unanswered advances the open the same way an answered one does.
        AfterOpeningClose();
        break;
    case Command::Version:
        ++m_counters.commandsUnanswered;
        if (Opening() && m_step == OpenStep::Version) {
            // Each V timeout re-asks V while at least kAfterVersionNs of the open remains; e.g.
            // with the end at 4 s, V is asked until 3 s.
            AskVersionAgainOrFail(nowNs);
        }
        break;
    case Command::Probe:
        ++m_counters.commandsUnanswered;
        if (Opening() && m_step == OpenStep::Probe) {
            (m_probe == 'v' ? m_probes.details : m_probes.serial) = SlcanProbeAnswer::NoAnswer();
            ProbeOrIdentify(nowNs);
        }
        break;
    case Command::Rate:
        // The open stands: an answer lost is no refusal.
        ++m_counters.commandsUnanswered;
        if (Opening() && m_step == OpenStep::Rate) {
            m_phase = Phase::Open;
        }
        break;
    case Command::Mode:
        // Without its answer O would perhaps open normally: the channel stays closed.
        ++m_counters.commandsUnanswered;
        // Only a current Mode on an open channel closes it; a stale one is only counted.
        if (awaited.generation == m_generation && m_online && m_channelOpen) {
            ChannelLost(std::string("no answer to ") + ModeText());
        }
        break;
    case Command::ChannelOn:
    case Command::ChannelOff:
        ++m_counters.commandsUnanswered;
        break;
    case Command::Status:
        ++m_counters.commandsUnanswered;
        m_statusInFlight = false;
        // As with a refusal, silence before any answer stops polling; later timeouts only clear
        // the in-flight flag.
        if (!m_statusAnswered) {
            StatusUnanswered("the adapter does not answer F: the bus status is not read");
        }
        break;
    case Command::NodeState:
        ++m_counters.commandsUnanswered;
        // f is not asked again after one timeout.
        m_nodeStateUnanswering = true;
        break;
    case Command::Frame:
        // Frames have their own timeout counter, apart from commandsUnanswered.
        ++m_counters.framesUnanswered;
        break;
    }
}

void SlcanSession::AskVersion() {
    m_step = OpenStep::Version;
    // A pending retry is dropped because a fresh V is queued now.
    m_versionRetry = false;
    Queue(kVersionCommand, Command::Version, true);
}

void SlcanSession::AskVersionAgainOrFail(uint64_t nowNs) {
    // Enough time is left only if kAfterVersionNs remains after now, leaving room for probes, C
    // and the rate.
    if (nowNs + kAfterVersionNs <= m_openEndNs) {
        AskVersion();
        return;
    }
    Fail(NoVersionReason());
}

std::string SlcanSession::NoVersionReason() const {
    // A refusal seen at any point wins over silence in the reason given.
    if (m_versionRefused) {
        return "the adapter refused V (BEL)";
    }
    return std::string("no answer to V (is an slcan adapter on this port?); ") +
           kSlcanSilentVersionHint;
}

// v or N where V leaves the family open, while the open has time for its
// answer, C and the rate; then what was found.
void SlcanSession::ProbeOrIdentify(uint64_t nowNs) {
    const std::optional<char> probe = NextSlcanProbe(m_probes);
    // A probe is sent only with 3 × kAnswerWaitNs (1.5 s) still left, time for its answer plus the
    // second C and the rate; otherwise the identification uses what it already has.
    if (probe && nowNs + 3 * kAnswerWaitNs <= m_openEndNs) {
        m_step = OpenStep::Probe;
        m_probe = *probe;
        Queue(*probe == 'v' ? kDetailsCommand : kSerialCommand, Command::Probe, true);
        return;
    }
    Identify(nowNs);
}

void SlcanSession::Identify(uint64_t nowNs) {
    m_identification = IdentifySlcanFamily(m_probes);
    // m_rules drop the opening rules from here on, so answers, listen-only support and status
    // flags now follow the family found.
    m_rules = RulesOf(m_identification);
    if (m_rules.status) {
        // The status watch exists only for families with status flags; without it Polling is
        // always false.
        m_watch.emplace(*m_rules.status, m_rules.namesNodeState);
    }
    Say(AdapterEvent::Kind::Adapter, DescribeSlcanAdapter(m_identification, m_rules));
    // Listen-only requested at construction is checked here, before any rate is set.
    if (m_linkMode == ChannelMode::ListenOnly &&
        m_rules.listenOnly == SlcanListenOnly::Impossible) {
        Fail(CannotListenReason());
        return;
    }
    const SlcanRateCheck rate = CheckSlcanRate(m_rules.families, m_bitRate);
    if (!rate.digit) {
        Fail("the adapter has no rate of " + SlcanRateText(m_bitRate) +
             " (its rates: " + rate.ratesText + " bit/s)");
        return;
    }
    // The rate command is kept for SetRate, which may run only after the second C.
    m_rateCommand = RateCommand(*rate.digit);
    // A C that went unheard (a board still starting; an Arduino sketch
    // opens the channel by itself, and an open channel refuses the rate).
    if (!m_closeAnswered && m_rules.answersClose && nowNs + 2 * kAnswerWaitNs <= m_openEndNs) {
        m_step = OpenStep::CloseAgain;
        Queue(kCloseCommand, Command::OpenClose, true);
        return;
    }
    SetRate();
}

std::string SlcanSession::CannotListenReason() const {
    const std::string adapter = m_identification.Recognised()
                                    ? "this adapter cannot"
                                    : "an adapter not recognised is not trusted to";
    return "listening only was asked (slcan_listen_only = 1), but " + adapter +
           " listen only (it would acknowledge the bus's frames); these can: " +
           SlcanListenOnlyFamiliesText();
}

void SlcanSession::SetRate() {
    m_step = OpenStep::Rate;
    // The rate's answer is awaited only where the family answers commands.
    Queue(m_rateCommand, Command::Rate, m_rules.answers);
    if (!m_rules.answers) {
        m_phase = Phase::Open; // nothing will answer it
    }
}

void SlcanSession::OpenDeadline() {
    // At the open's end the step decides: still at C or V means V never came.
    if (m_step == OpenStep::Close || m_step == OpenStep::Version) {
        Fail(NoVersionReason());
        return;
    }
    for (auto it = m_awaited.begin(); it != m_awaited.end(); ++it) {
        // At the Rate step, an S written but unanswered is dropped and the open stands, as when
        // its answer times out.
        if (m_step == OpenStep::Rate && it->command == Command::Rate) {
            m_awaited.erase(it);
            ++m_counters.commandsUnanswered;
            m_phase = Phase::Open;
            return;
        }
    }
    // Reached at the Probe or CloseAgain step, or with S still waiting in m_writes unwritten.
    Fail("the rate was not written in time");
}

void SlcanSession::Tick(uint64_t nowNs) {
    // Expired commands come off the front first, so their handlers can advance the open before the
    // open's end is checked below; the loop stops as soon as one of them fails the session.
    while (!Failed() && !m_awaited.empty() && m_awaited.front().deadlineNs <= nowNs) {
        const Awaited awaited = m_awaited.front();
        m_awaited.pop_front();
        Unanswered(awaited, nowNs);
    }
    // A V refused earlier is asked again here once its wait is over.
    if (Opening() && m_versionRetry && nowNs >= m_versionRetryNs) {
        m_versionRetry = false;
        AskVersionAgainOrFail(nowNs);
    }
    if (Opening() && nowNs >= m_openEndNs) {
        OpenDeadline();
    }
    // Only one F is in flight at a time; the next poll comes one period after this one is queued.
    if (Polling() && nowNs >= m_nextPollNs) {
        Queue(kStatusCommand, Command::Status, true);
        m_statusInFlight = true;
        m_nextPollNs = nowNs + kStatusPeriodNs;
    }
}

bool SlcanSession::Polling() const {
    // Polling stops for good once F goes silent or is refused before any answer, and pauses while
    // one F is awaited.
    return Open() && m_channelOpen && m_watch && !m_statusUnanswering && !m_statusInFlight;
}

uint64_t SlcanSession::NextCheckNs() const {
    uint64_t next = std::numeric_limits<uint64_t>::max();
    if (Failed()) {
        return next;
    }
    // Only the front deadline is checked, which is the earliest as long as NextWrite's times do
    // not go backward.
    if (!m_awaited.empty()) {
        next = m_awaited.front().deadlineNs;
    }
    if (Opening()) {
        next = m_openEndNs < next ? m_openEndNs : next;
        if (m_versionRetry && m_versionRetryNs < next) {
            next = m_versionRetryNs;
        }
    }
    if (Polling() && m_nextPollNs < next) {
        next = m_nextPollNs;
    }
    return next;
}

bool SlcanSession::GoOnline(ChannelMode mode, bool rateMatches, uint64_t nowNs) {
    // Going online is refused before the open finishes, after a failure, or while already online.
    if (!Open() || m_online) {
        return false;
    }
    m_online = true;
    // The new generation marks every answer to earlier commands as stale.
    ++m_generation;
    m_mode = mode;
    if (m_watch) {
        m_watch->Restart();
    }
    // At another rate the session is online but the channel stays closed; true is still returned.
    if (!rateMatches) {
        SayOnce(AdapterEvent::Kind::OtherRate, "the interface's bit rate is not the adapter's " +
                                                   SlcanRateText(m_bitRate) +
                                                   ": nothing is received or sent");
        return true;
    }
    if (mode == ChannelMode::ListenOnly && m_rules.listenOnly == SlcanListenOnly::Impossible) {
        // Never opened normally instead: it would acknowledge the bus's frames.
        SayOnce(AdapterEvent::Kind::CannotListen,
                "this adapter cannot listen only: the channel stays closed");
        return true;
    }
    OpenChannel();
    // Set as soon as O or L is queued, before any answer; a later refusal clears it through
    // ChannelLost.
    m_channelOpen = true;
    // The first F is due one period after going online.
    m_nextPollNs = nowNs + kStatusPeriodNs;
    return true;
}

// O, or listening only as the family does it.
void SlcanSession::OpenChannel() {
    // Normal mode always writes O, whatever the family's listen-only support.
    if (m_mode == ChannelMode::Normal) {
        Queue(kOpenCommand, Command::ChannelOn, m_rules.answers);
        return;
    }
    switch (m_rules.listenOnly) {
    case SlcanListenOnly::LCommand:
        Queue(kListenCommand, Command::ChannelOn, m_rules.answers);
        return;
    case SlcanListenOnly::M1ThenO:
    case SlcanListenOnly::LThenO:
        Queue(m_rules.listenOnly == SlcanListenOnly::M1ThenO ? kSilentCommand : kListenCommand,
              Command::Mode, m_rules.answers);
        // Where nothing answers, O is queued straight after M1 or L rather than waiting for an
        // answer.
        if (!m_rules.answers) {
            Queue(kOpenCommand, Command::ChannelOn, false); // nothing will answer the first
        }
        return;
    case SlcanListenOnly::Impossible:
        // Unreachable from GoOnline, which returns before OpenChannel for Impossible.
        return;
    }
}

bool SlcanSession::GoOffline() {
    if (!m_online) {
        return false;
    }
    m_online = false;
    // Status reads not yet written would reach the closed channel and be refused.
    for (auto it = m_writes.begin(); it != m_writes.end();) {
        if (it->command == Command::Status) {
            // A queued F removed here never reaches the port, so the poll is no longer in flight.
            m_statusInFlight = false;
        }
        if (it->command == Command::Status || it->command == Command::NodeState) {
            it = m_writes.erase(it);
        } else {
            ++it;
        }
    }
    if (m_watch) {
        m_watch->Restart();
    }
    if (m_channelOpen) {
        // C at going offline is awaited only where the family answers C.
        Queue(kCloseCommand, Command::ChannelOff, m_rules.answersClose);
        m_channelOpen = false;
    }
    return true;
}

void SlcanSession::FollowChannel(LinkChannel wanted, uint64_t nowNs) {
    // The channel is always closed first, so a change of rate or mode reopens it from scratch.
    GoOffline();
    if (wanted != LinkChannel::Closed) {
        // LinkChannel::Open means the adapter's rate; any other value other than Closed goes
        // online at another rate, with the channel left closed.
        GoOnline(m_linkMode, wanted == LinkChannel::Open, nowNs);
    }
}

SlcanSession::SendResult SlcanSession::SendFrame(const CanFrame& frame) {
    // Checked before listen-only, so a closed channel is counted as closed even in listen-only
    // mode.
    if (!m_channelOpen) {
        ++m_counters.sendsWhileClosed;
        return SendResult::Closed;
    }
    if (m_mode == ChannelMode::ListenOnly) {
        ++m_counters.sendsListenOnly;
        SayOnce(AdapterEvent::Kind::ListenOnlySend,
                "listen only: the library's frames are not sent (counted)");
        return SendResult::ListenOnly;
    }
    std::string command;
    AppendFrameCommand(frame, command);
    // The frame's answer is awaited only where the family answers, which is what feeds
    // framesConfirmed, framesRefused and framesUnanswered.
    Queue(std::move(command), Command::Frame, m_rules.answers);
    return SendResult::Queued;
}

void SlcanSession::Fail(std::string reason) {
    // The first reason is kept; later failures do not overwrite it.
    if (Failed()) {
        return;
    }
    m_phase = Phase::Failed;
    m_failReason = std::move(reason);
    // Clearing both queues stops every further write and timeout for this session.
    m_writes.clear();
    m_awaited.clear();
}

void SlcanSession::Say(AdapterEvent::Kind kind, std::string text, uint8_t status) {
    AdapterEvent event;
    event.kind = kind;
    event.text = std::move(text);
    event.status = status;
    m_events.push_back(std::move(event));
}

void SlcanSession::SayOnce(AdapterEvent::Kind kind, std::string text) {
    // One bit per Kind in m_said, so each kind passed here is said at most once in the session.
    const unsigned bit = 1u << static_cast<unsigned>(kind);
    if (m_said & bit) {
        return;
    }
    m_said |= bit;
    Say(kind, std::move(text));
}

void SlcanSession::TakeAdapterFrames(std::vector<AdapterFrame>& into) {
    into.clear();
    // Swapping after the clear leaves m_frames empty without copying.
    into.swap(m_frames);
}

void SlcanSession::TakeFrames(std::vector<LinkFrame>& into) {
    into.clear();
    for (const AdapterFrame& frame : m_frames) {
        // Each frame goes out with its stampNs, 0, and this session's connection number.
        into.push_back(LinkFrame{frame.frame, frame.stampNs, 0, m_connection});
    }
    m_frames.clear();
}

void SlcanSession::TakeEvents(std::vector<AdapterEvent>& into) {
    into.clear();
    into.swap(m_events);
}

void SlcanSession::TakeSaid(std::vector<std::string>& into) {
    into.clear();
    // Only the texts are passed on; kinds and status bits are dropped with the events.
    for (AdapterEvent& event : m_events) {
        into.push_back(std::move(event.text));
    }
    m_events.clear();
}

void SlcanSession::End(uint64_t /*nowNs*/) {
    // Goes offline first so a still-open channel is closed with C before the summary is taken.
    GoOffline();
    if (m_summaries != nullptr) {
        m_summaries->push_back(Summary());
        // The pointer is cleared so a second End adds no second summary.
        m_summaries = nullptr; // summed once
    }
}

std::string SlcanSession::Summary() const {
    struct Item {
        const char* label;
        uint64_t AdapterCounters::*count;
    };
    // The table fixes the order of the summary; each entry reads its counter through a pointer to
    // member.
    static const Item kItems[] = {
        {"frames received", &AdapterCounters::framesReceived},
        {"frames with characters after them ignored", &AdapterCounters::framesTrailing},
        {"frames dropped while the channel was closed", &AdapterCounters::framesWhileClosed},
        {"remote frames skipped", &AdapterCounters::remoteFramesSkipped},
        {"CAN FD frames skipped", &AdapterCounters::fdFramesSkipped},
        {"other lines skipped", &AdapterCounters::otherLinesSkipped},
        {"lines too long dropped", &AdapterCounters::linesTooLong},
        {"lines not text dropped", &AdapterCounters::linesNotText},
        {"frames sent", &AdapterCounters::framesSent},
        {"frames confirmed", &AdapterCounters::framesConfirmed},
        {"frames refused by the adapter", &AdapterCounters::framesRefused},
        {"frames unanswered", &AdapterCounters::framesUnanswered},
        {"sends refused listening only", &AdapterCounters::sendsListenOnly},
        {"sends while the channel was closed", &AdapterCounters::sendsWhileClosed},
        {"commands unanswered", &AdapterCounters::commandsUnanswered},
        {"commands refused", &AdapterCounters::commandsRefused},
        {"unexpected answers", &AdapterCounters::unexpectedAnswers},
    };
    std::string text;
    for (const Item& item : kItems) {
        const uint64_t count = m_counters.*item.count;
        // Zero counters are omitted, e.g. with 120 frames received and 2 remote frames skipped the
        // text is "frames received 120, remote frames skipped 2".
        if (count == 0) {
            continue;
        }
        if (!text.empty()) {
            text += ", ";
        }
        text += item.label;
        text += ' ';
        text += std::to_string(count);
    }
    // The watch's repeated-status text comes last, after all counters.
    const std::string repeats = m_watch ? m_watch->RepeatsText() : std::string();
    if (!repeats.empty()) {
        text += (text.empty() ? "" : ", ") + repeats;
    }
    return text.empty() ? "nothing received or sent" : text;
}

} // namespace zarnsim::slcan
