// The library's conversation with an slcan (LAWICEL) adapter on a COM port,
// without the port: one session of the adapter's link (link/LinkSession.h).
// The bytes read go in with the time they came, the commands to write come
// out, and the link's thread takes the received frames, the things to say
// and the counters. Time comes in with every call, so the whole of it runs in
// tests without a clock or a port.
//
//   SlcanSession s(500000, now + 4 s)          NextWrite -> "C\r"
//   Received("\a")                             NextWrite -> "V\r"
//   Received("V0100\r")                        NextWrite -> "v\r" (V0100 is USBtin's; v tells its
//   firmware) Received("v0108\r")     said "USBtin (V0100 v0108): answers each command; …"
//                                              NextWrite -> "S6\r"
//   Received("\r")                             -> Open()
//   GoOnline(Normal, rate matches, t)          NextWrite -> "O\r"
//   Received("t1232AA55\r", t1)                TakeFrames -> 0x123 AA 55 stamped t1
//   Send(0x123 AA)                             NextWrite -> "t1231AA\r"; "z\r" confirms it
//   a second online, Tick                      NextWrite -> "F\r"; "FA4\r" -> "bus status: bus off,
//   …" GoOffline()                                NextWrite -> "C\r"
//
// Opening, by the end given (kOpenTimeNs after the port opened): the
// channel closed (C, its answer awaited kAnswerWaitNs); V asked every
// kAnswerWaitNs until kAfterVersionNs before the end (a board the port's
// DTR line resets is deaf about 2 s; a refusal is asked again after a wait);
// then the read-only probes v or N where V leaves the family open
// (SlcanIdentify.h). What was found is said, and the family's rules
// (SlcanRules.h) drive the rest: listening only asked of an adapter that
// cannot surely listen only fails the open (it would acknowledge frames on
// the bus it should only watch), and so does a rate the adapter does not
// have; C again where the first one went unheard (an Arduino board was still
// starting, and its sketch opens the channel by itself); the rate's S
// command, its answer awaited where the family answers commands. Opening
// also fails when nothing answers V, or the adapter refuses V or the rate.
//
// Online: O (listening only: L, M1 then O, or L then O, as the family does
// it; the second only once the first was answered where answers come) when
// the interface's rate is the adapter's; at another rate the channel stays
// closed and nothing is received or sent. C at going offline. While the
// channel is open the status flags (F) are read every second where the
// family has them (SlcanStatusWatch.h), and f after an event where it names
// its bus state. Never written: a bare CR (some adapters repeat their last
// command on it), `Z` (time stamps; some adapters store it), N with digits.
//
// Answers come in the order of the commands. An answer goes to the oldest
// awaited command it can answer (CR or BEL: any; z/Z: a frame; Fxx: F; text:
// V, v, N, f); the commands awaited before that one have lost theirs and
// count as unanswered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/CanFrame.h"
#include "simulator/link/LinkSession.h"
#include "simulator/slcan/SlcanIdentify.h"
#include "simulator/slcan/SlcanLines.h"
#include "simulator/slcan/SlcanRules.h"
#include "simulator/slcan/SlcanStamps.h"
#include "simulator/slcan/SlcanStatusWatch.h"

namespace zarnsim::slcan {

enum class ChannelMode { Normal, ListenOnly };

// Something to say, after "ZARNAPI simulator: slcan COM5: ". StatusChanged
// comes as SlcanStatusWatch says; ChannelRefused at each refusal; the others
// once in a session.
struct AdapterEvent {
    enum class Kind {
        Adapter, // what was found at Open: "CANable 1.x firmware (8ca5d39): answers only V; …"
        ChannelRefused, // BEL to O, L or M1: the channel stays closed until the next Go Online
        OtherRate,      // online at a rate that is not the adapter's: nothing received or sent
        ListenOnlySend, // a frame of the library's refused in listen-only mode
        FrameRefused,   // the adapter refused a frame (BEL)
        StatusChanged,  // the status as its family means it (status: SlcanStatusEvent bits)
        NoStatus,       // the adapter does not answer F (or refuses it): no more polls
        CannotListen,   // Go Online listening only on an adapter that cannot: the channel stays
                        // closed
    };
    Kind kind = Kind::StatusChanged;
    std::string text;
    uint8_t status = 0;
};

// Everything skipped or lost, and what became of the library's frames.
struct AdapterCounters {
    uint64_t framesReceived = 0;      // handed out by TakeFrames
    uint64_t framesTrailing = 0;      // with characters after the data that are no stamp
    uint64_t framesWhileClosed = 0;   // came while the channel was closed: dropped
    uint64_t remoteFramesSkipped = 0; // r, R
    uint64_t fdFramesSkipped = 0;     // d, D, b, B (CAN FD firmwares)
    uint64_t otherLinesSkipped = 0;   // not a frame, nor an answer awaited
    uint64_t linesTooLong = 0;        // dropped up to the next CR
    uint64_t linesNotText = 0;        // dropped up to the next CR
    uint64_t framesSent = 0;          // frame commands handed to the port
    uint64_t framesConfirmed = 0;     // answered z, Z or CR
    uint64_t framesRefused = 0;       // answered BEL
    uint64_t framesUnanswered = 0;    // no answer within kAnswerWaitNs
    uint64_t sendsListenOnly = 0;     // refused: the channel listens only
    uint64_t sendsWhileClosed = 0;    // offline, or online at another rate
    uint64_t commandsUnanswered = 0;  // C, V, S, O, L, M1, F, f without an answer in time
    uint64_t commandsRefused = 0;     // BEL to V, O, L, M1, C at going offline, F, f
    uint64_t unexpectedAnswers = 0;   // CR, BEL, z, Z, V…, F… that no command awaited
};

class SlcanSession : public LinkSession {
  public:
    static constexpr uint64_t kAnswerWaitNs = 500'000'000;
    static constexpr uint64_t kStatusPeriodNs = 1'000'000'000;
    static constexpr uint64_t kOpenTimeNs = 4'000'000'000; // what callers give the open
    // The open's time kept after the last V for the probes, C and the rate:
    // V is asked until 3 s after the port opened.
    static constexpr uint64_t kAfterVersionNs = 1'000'000'000;
    static constexpr size_t kMaxAwaited = 1024;

    // Starts opening (the first write is C, its answer awaited from its
    // NextWrite); the open must end by openEndNs. A rate no family has
    // fails at once. `mode` is how the channel opens when the link follows
    // the bus (FollowChannel), and what the open checks the adapter can do;
    // the session is the link's number `connection`, and its summary goes to
    // `summaries` at its End, when given.
    SlcanSession(uint32_t bitRate, uint64_t openEndNs, ChannelMode mode = ChannelMode::Normal,
                 uint32_t connection = 1, std::vector<std::string>* summaries = nullptr);

    // Bytes read from the port at nowNs.
    void Received(std::string_view bytes, uint64_t nowNs) override;
    // Answers not come in time, the open's end, the status poll.
    void Tick(uint64_t nowNs) override;
    // When Tick has something to check next; UINT64_MAX for nothing.
    uint64_t NextCheckNs() const override;

    // The next command to write, whole with its CR, into `out` (cleared
    // first); false when none. Its answer is awaited from nowNs.
    bool NextWrite(std::string& out, uint64_t nowNs) override;

    bool Opening() const { return m_phase == Phase::Opening; }
    bool Open() const { return m_phase == Phase::Open; }
    bool Up() const override { return Open(); }
    bool Failed() const override { return m_phase == Phase::Failed; }
    // Why opening failed, for "ZARNAPI simulator: slcan COM5: <reason>".
    const std::string& FailReason() const override { return m_failReason; }
    // The adapter's answer to V ("V1013", or a firmware's own text).
    const std::string& Version() const { return m_probes.version.line; }
    // What the probes' answers tell (from the open on), and the rules that follow.
    const SlcanIdentification& Identification() const { return m_identification; }
    const SlcanRules& Rules() const { return m_rules; }
    // Whether the adapter's family answers commands with CR or BEL.
    bool AnswersCommands() const { return m_rules.answers; }

    // Go Online: false (nothing done) unless open and offline.
    // rateMatches: the interface's downloaded rate is the adapter's.
    bool GoOnline(ChannelMode mode, bool rateMatches, uint64_t nowNs);
    // Go Offline: false unless online.
    bool GoOffline();
    bool Online() const { return m_online; }
    // Online at the adapter's rate, O or L written and not refused.
    bool ChannelOpen() const { return m_channelOpen; }

    // The channel as the link's bus wants it: O (or L) at the adapter's
    // rate, closed offline and at another rate.
    void FollowChannel(LinkChannel wanted, uint64_t nowNs) override;

    enum class SendResult { Queued, ListenOnly, Closed };
    SendResult SendFrame(const CanFrame& frame);
    void Send(const CanFrame& frame) override { SendFrame(frame); }

    // The frames received since the last call, in order, moved into `into`
    // (cleared first): with the adapter's stamps, or for the link, stamped
    // on the library's clock.
    void TakeAdapterFrames(std::vector<AdapterFrame>& into);
    void TakeFrames(std::vector<LinkFrame>& into) override;
    // What to say since the last call, moved into `into` (cleared first):
    // the events, or for the link their texts.
    void TakeEvents(std::vector<AdapterEvent>& into);
    void TakeSaid(std::vector<std::string>& into) override;
    // The channel closed (C) if open, and the summary handed on.
    void End(uint64_t nowNs) override;

    const AdapterCounters& Counters() const { return m_counters; }
    // The SlcanStatusEvent bits of the last answer to F (0 when offline or
    // never read).
    uint8_t StatusEventsNow() const { return m_watch ? m_watch->Events() : 0; }
    // The counters that are not 0, and the status events seen again, for
    // the close: "frames received 120, remote frames skipped 2"; "nothing
    // received or sent" when all are 0.
    std::string Summary() const;

  private:
    enum class Phase { Opening, Open, Failed };
    enum class OpenStep { Close, Version, Probe, CloseAgain, Rate };
    enum class Command {
        OpenClose,
        Version,
        Probe,
        Rate,
        Mode, // M1, or L that arms listening only: O follows its answer
        ChannelOn,
        ChannelOff,
        Status,
        NodeState,
        Frame,
    };
    struct Write {
        std::string text;
        Command command;
        bool awaited;
        uint32_t generation;
    };
    struct Awaited {
        Command command;
        uint64_t deadlineNs;
        uint32_t generation;
    };

    static bool Fits(Command command, SlcanLine::Kind kind);
    void Queue(std::string text, Command command, bool awaited);
    void HandleLine(const std::string& line, uint64_t nowNs);
    void TakeFrame(const SlcanLine& parsed);
    void Answer(const SlcanLine& parsed, const std::string& line, uint64_t nowNs);
    void Answered(const Awaited& awaited, const SlcanLine& parsed, const std::string& line,
                  uint64_t nowNs);
    void AnsweredVersion(const SlcanLine& parsed, const std::string& line, uint64_t nowNs);
    void AnsweredStatus(const Awaited& awaited, const SlcanLine& parsed);
    void AnsweredNodeState(const Awaited& awaited, const SlcanLine& parsed,
                           const std::string& line);
    void Unanswered(const Awaited& awaited, uint64_t nowNs);
    void StatusUnanswered(const char* why);
    void AskVersion();
    void AfterOpeningClose();
    const char* ModeText() const;
    // The channel given up: "<why>: the channel stays closed, nothing is
    // received or sent".
    void ChannelLost(const std::string& why);
    void AskVersionAgainOrFail(uint64_t nowNs);
    void ProbeOrIdentify(uint64_t nowNs);
    void Identify(uint64_t nowNs);
    void SetRate();
    void OpenDeadline();
    std::string NoVersionReason() const;
    std::string CannotListenReason() const;
    void OpenChannel();
    void Fail(std::string reason);
    void Say(AdapterEvent::Kind kind, std::string text, uint8_t status = 0);
    void SayOnce(AdapterEvent::Kind kind, std::string text);
    bool Polling() const;

    uint32_t m_bitRate;
    ChannelMode m_linkMode;
    uint32_t m_connection;
    std::vector<std::string>* m_summaries;
    std::string m_rateCommand;
    Phase m_phase = Phase::Opening;
    OpenStep m_step = OpenStep::Close;
    uint64_t m_openEndNs;
    bool m_closeAnswered = false; // the first C: CR or BEL
    bool m_versionRefused = false;
    bool m_versionRetry = false; // V refused: asked again at m_versionRetryNs
    uint64_t m_versionRetryNs = 0;
    SlcanProbeAnswers m_probes;
    char m_probe = 0; // the probe awaited: 'v' or 'N'
    SlcanIdentification m_identification;
    SlcanRules m_rules = OpeningRules();
    std::string m_failReason;

    bool m_online = false;
    bool m_channelOpen = false;
    ChannelMode m_mode = ChannelMode::Normal;
    uint32_t m_generation = 0; // one more at each Go Online

    std::optional<SlcanStatusWatch> m_watch; // where the family has status flags
    bool m_statusAnswered = false;           // F has been answered in this session
    bool m_statusUnanswering = false;        // F went unanswered or refused before any answer
    bool m_statusInFlight = false;
    bool m_nodeStateUnanswering = false; // f went unanswered or refused: not asked again
    uint64_t m_nextPollNs = 0;

    LineReader m_reader;
    std::vector<std::string> m_lines;
    std::deque<Write> m_writes;
    std::deque<Awaited> m_awaited;
    std::vector<AdapterFrame> m_frames;
    AdapterStamps m_stamps;
    std::vector<AdapterEvent> m_events;
    unsigned m_said = 0; // the kinds said once already, by bit
    AdapterCounters m_counters;
};

} // namespace zarnsim::slcan
