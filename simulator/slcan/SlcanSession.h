// The library's conversation with an slcan (LAWICEL) adapter on a COM port,
// without the port: one session of the adapter's link (link/LinkSession.h).
// The bytes read go in with the time they came, the commands to write come
// out, and the link's thread takes the received frames, the things to say
// and the counters. Time comes in with every call, so the whole of it runs in
// tests without a clock or a port.
//
//   SlcanSession s(500000, now + 3 s)          NextWrite -> "C\r"
//   Received("\r")         (CR: this adapter answers commands) NextWrite -> "V\r"
//   Received("V1013\r")                        NextWrite -> "S6\r"
//   Received("\r")                             -> Open()
//   GoOnline(Normal, rate matches, t)          NextWrite -> "O\r"
//   Received("t1232AA55\r", t1)                TakeFrames -> 0x123 AA 55 stamped t1
//   Send(0x123 AA)                             NextWrite -> "t1231AA\r"; "z\r" confirms it
//   a second online, Tick                      NextWrite -> "F\r"; "F24\r" -> StatusChanged
//   GoOffline()                                NextWrite -> "C\r"
//
// Opening: the channel closed (C), the version asked for (V), the rate set
// (S0-S8), each answer awaited kAnswerWaitNs, all by the end given. Adapters
// differ: the fuller firmwares answer each command with CR (done) or BEL
// (refused); CANable's stock firmware answers nothing but V, with its own
// text. Whether this adapter answers commands is learned from the answers to
// C and the rate; if it does not, no answers are awaited afterwards. What goes
// unanswered is counted. V is asked again while time is left (an adapter may
// still be starting); opening fails when nothing answers it, or when the
// adapter refuses the rate.
//
// Online: O (or L, listen only) when the interface's rate is the adapter's;
// at another rate the channel stays closed and nothing is received or sent.
// C at going offline. While the channel is open the status flags (F) are
// read every second, unless the adapter does not answer F. Never written: a
// bare CR (some adapters repeat their last command on it) and `Z` (time
// stamps; some adapters store it): a frame line's length tells whether it
// carries the adapter's time stamp.
//
// Answers come in the order of the commands. An answer goes to the oldest
// awaited command it can answer (CR or BEL: any; z/Z: a frame; Fxx: F; text:
// V); the commands awaited before that one have lost theirs and count as
// unanswered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "base/CanFrame.h"
#include "simulator/link/LinkSession.h"
#include "simulator/slcan/SlcanLines.h"
#include "simulator/slcan/SlcanStamps.h"

namespace zarnsim::slcan {

enum class ChannelMode { Normal, ListenOnly };

// Something to say, after "ZARNAPI simulator: slcan COM5: ". StatusChanged
// comes at each change; ChannelRefused at each refusal; the others once in a
// session.
struct AdapterEvent {
    enum class Kind {
        ChannelRefused, // BEL to O or L: the channel stays closed until the next Go Online
        OtherRate,      // online at a rate that is not the adapter's: nothing received or sent
        ListenOnlySend, // a frame of the library's refused in listen-only mode
        FrameRefused,   // the adapter refused a frame (BEL)
        StatusChanged,  // the status flags changed (status: the new StatusFlag bits)
        NoStatus,       // the adapter does not answer F (or refuses it): no more polls
    };
    Kind kind = Kind::StatusChanged;
    std::string text;
    uint8_t status = 0;
};

// Everything skipped or lost, and what became of the library's frames.
struct AdapterCounters {
    uint64_t framesReceived = 0;      // handed out by TakeFrames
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
    uint64_t commandsUnanswered = 0;  // C, V, S, O, L, F without an answer in time
    uint64_t commandsRefused = 0;     // BEL to V, O, L, C at going offline, F
    uint64_t unexpectedAnswers = 0;   // CR, BEL, z, Z, V…, F… that no command awaited
};

class SlcanSession : public LinkSession {
  public:
    static constexpr uint64_t kAnswerWaitNs = 500'000'000;
    static constexpr uint64_t kStatusPeriodNs = 1'000'000'000;
    static constexpr uint64_t kOpenTimeNs = 3'000'000'000; // what callers give the open
    static constexpr size_t kMaxAwaited = 1024;

    // Starts opening (the first write is C, its answer awaited from its
    // NextWrite); the open must end by openEndNs. A rate without a standard
    // command fails at once. `mode` is how the channel opens when the link
    // follows the bus (FollowChannel); the session is the link's number
    // `connection`, and its summary goes to `summaries` at its End, when given.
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
    size_t PendingWrites() const { return m_writes.size(); }

    bool Opening() const { return m_phase == Phase::Opening; }
    bool Open() const { return m_phase == Phase::Open; }
    bool Up() const override { return Open(); }
    bool Failed() const override { return m_phase == Phase::Failed; }
    // Why opening failed, for "ZARNAPI simulator: slcan COM5: <reason>".
    const std::string& FailReason() const override { return m_failReason; }
    // The adapter's answer to V ("V1013", or a firmware's own text).
    const std::string& Version() const { return m_version; }
    // Whether the adapter answers commands with CR or BEL.
    bool AnswersCommands() const { return m_answers; }
    uint32_t BitRate() const { return m_bitRate; }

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
    // The StatusFlag bits last read (0 when offline or never read).
    uint8_t StatusFlagsNow() const { return m_statusFlags; }
    // The counters that are not 0, for the close: "frames received 120,
    // remote frames skipped 2"; "nothing received or sent" when all are.
    std::string Summary() const;

  private:
    enum class Phase { Opening, Open, Failed };
    enum class OpenStep { Close, Version, Rate };
    enum class Command { OpenClose, Version, Rate, ChannelOn, ChannelOff, Status, Frame };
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
    void Answer(const SlcanLine& parsed, const std::string& line, uint64_t nowNs);
    void Answered(const Awaited& awaited, const SlcanLine& parsed, const std::string& line,
                  uint64_t nowNs);
    void Unanswered(const Awaited& awaited, uint64_t nowNs);
    void AskVersion();
    void AskVersionAgainOrFail(uint64_t nowNs);
    void OpenDeadline();
    void ReadStatus(uint8_t flagsByte);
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
    bool m_versionRefused = false;
    bool m_versionRetry = false; // V refused: asked again at m_versionRetryNs
    uint64_t m_versionRetryNs = 0;
    bool m_answers = false;
    std::string m_version;
    std::string m_failReason;

    bool m_online = false;
    bool m_channelOpen = false;
    ChannelMode m_mode = ChannelMode::Normal;
    uint32_t m_generation = 0; // one more at each Go Online

    bool m_statusAnswered = false;    // F has been answered in this session
    bool m_statusUnanswering = false; // F went unanswered or refused before any answer
    bool m_statusInFlight = false;
    uint64_t m_nextPollNs = 0;
    uint8_t m_statusFlags = 0;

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
