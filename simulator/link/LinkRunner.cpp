#include "simulator/link/LinkRunner.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "simulator/link/LinkOutage.h"

namespace zarnsim {

namespace {

constexpr size_t kReadBytes = 4096;

} // namespace

// One run of the link's thread: the transport's opens, the session on each
// connection, the frames both ways and the counts for the summary.
class LinkRunner::Loop {
  public:
    Loop(LinkRunner& runner, LinkExchange& exchange, uint64_t openEndNs)
        : m_runner(runner), m_kind(runner.m_kind), m_transport(*runner.m_transport),
          m_exchange(exchange), m_openEndNs(openEndNs) {}

    void Run();

  private:
    bool StopAsked() const { return m_runner.m_stop.load(); }
    void Attempt(uint64_t nowNs);
    void Exchange(uint64_t nowNs);
    void FollowChannel(LinkChannel wanted, uint64_t nowNs);
    void SendOutgoing(uint64_t nowNs);
    bool WriteOut(uint64_t nowNs);
    bool Check(uint64_t nowNs);
    void HandOver();
    void Await(uint64_t nowNs);
    void Lose(uint64_t nowNs, std::string reason); // a copy: the session may hold it
    void EndSession(uint64_t nowNs);
    void End();

    LinkRunner& m_runner;
    LinkKind& m_kind;
    net::LinkTransport& m_transport;
    LinkExchange& m_exchange;
    const uint64_t m_openEndNs;

    std::unique_ptr<LinkSession> m_session; // while the transport is open
    uint32_t m_sessions = 0;
    LinkChannel m_channel = LinkChannel::Closed; // as last asked of the session
    LinkChannel m_wanted = LinkChannel::Closed;  // as the bus last wanted it
    bool m_up = false;                           // the first session came up: Start was told
    bool m_firstFailed = false;                  // before that, a failure: Start was told why
    LinkOutage m_outage; // lost after the first session came up, not yet back
    uint64_t m_nextAttemptNs = 0;
    uint64_t m_nextAliveCheckNs = 0;
    uint64_t m_received = 0;
    std::vector<LinkOutgoing> m_outgoing;
    std::vector<LinkFrame> m_frames;
    std::vector<std::string> m_said;
    std::string m_write;
};

void LinkRunner::Loop::Run() {
    while (!StopAsked() && !m_firstFailed) {
        const uint64_t nowNs = m_runner.m_clock();
        if (!m_session) {
            SendOutgoing(nowNs); // counted: the link is down
            if (nowNs >= m_nextAttemptNs) {
                Attempt(nowNs);
            } else {
                m_transport.Wait(m_nextAttemptNs - nowNs);
            }
            continue;
        }
        Exchange(nowNs);
        if (!WriteOut(nowNs) || !Check(nowNs)) {
            continue;
        }
        HandOver();
        Await(nowNs);
    }
    End();
}

// A new connection: at once for the first, then every kRetryNs. The first
// must be up by the open's end; each later one within the kind's open time.
void LinkRunner::Loop::Attempt(uint64_t nowNs) {
    m_nextAttemptNs = nowNs + kRetryNs;
    const uint64_t upByNs = m_up ? nowNs + m_kind.OpenNs() : m_openEndNs;
    const std::string failed = m_transport.Open(nowNs, upByNs, [this] { return StopAsked(); });
    if (!failed.empty()) {
        if (!StopAsked()) {
            Lose(m_runner.m_clock(), failed);
        }
        return;
    }
    m_session = m_kind.NewSession(nowNs, upByNs, ++m_sessions);
    m_channel = LinkChannel::Closed;
    m_nextAliveCheckNs = nowNs + kAliveCheckNs;
}

// The frames the bus handed over and the channel it wants, in its order:
// frames sent while online go out before the channel closes. A session up
// after an outage takes the channel wanted last.
void LinkRunner::Loop::Exchange(uint64_t nowNs) {
    SendOutgoing(nowNs);
    FollowChannel(m_wanted, nowNs);
}

void LinkRunner::Loop::FollowChannel(LinkChannel wanted, uint64_t nowNs) {
    if (wanted != m_channel && m_session->Up()) {
        m_session->FollowChannel(wanted, nowNs);
        m_channel = wanted;
    }
}

// The library's frames: to the session while it is up; while the link is
// down they count for the outage. A session opening follows the channel
// once it is up.
void LinkRunner::Loop::SendOutgoing(uint64_t nowNs) {
    m_exchange.TakeOutgoing(m_outgoing);
    for (const LinkOutgoing& outgoing : m_outgoing) {
        const bool up = m_session && m_session->Up();
        if (outgoing.isChannel) {
            m_wanted = outgoing.channel;
            if (up) {
                FollowChannel(m_wanted, nowNs);
            }
        } else if (up) {
            m_session->Send(outgoing.frame);
        } else {
            m_outage.NotSent();
        }
    }
}

// What the session has to write, as far as the transport takes it now.
bool LinkRunner::Loop::WriteOut(uint64_t nowNs) {
    while (m_transport.ReadyToWrite() && m_session->NextWrite(m_write, nowNs)) {
        if (!m_transport.Write(m_write.data(), m_write.size())) {
            Lose(m_runner.m_clock(), m_transport.FailReason());
            return false;
        }
    }
    return true;
}

// The session's state: failed, up for the first time (Start is told), or
// up again after an outage.
bool LinkRunner::Loop::Check(uint64_t nowNs) {
    if (m_session->Failed()) {
        Lose(nowNs, m_session->FailReason());
        return false;
    }
    if (m_session->Up()) {
        if (!m_up) {
            m_up = true;
            HandOver(); // what the open found is said before Open returns
            m_runner.m_start.Up();
        } else if (m_outage.Down()) {
            m_runner.Say(m_outage.Back(nowNs));
        }
    }
    return true;
}

void LinkRunner::Loop::HandOver() {
    m_session->TakeFrames(m_frames);
    for (const LinkFrame& frame : m_frames) {
        m_exchange.Deliver(frame);
    }
    m_received += m_frames.size();
    m_session->TakeSaid(m_said);
    for (const std::string& text : m_said) {
        m_runner.Say(text);
    }
}

// Sleeps until there is something to read, the bus wakes the thread, or the
// session's next deadline; then reads and lets the session check its
// deadlines. At least every kAliveCheckNs the transport is asked whether it
// is still there.
void LinkRunner::Loop::Await(uint64_t nowNs) {
    uint64_t untilNs = m_session->NextCheckNs();
    untilNs = untilNs < m_nextAliveCheckNs ? untilNs : m_nextAliveCheckNs;
    const net::LinkTransport::Event event = m_transport.Wait(untilNs > nowNs ? untilNs - nowNs : 0);
    const uint64_t readNs = m_runner.m_clock();
    if (event == net::LinkTransport::Event::Failed) {
        Lose(readNs, m_transport.FailReason());
        return;
    }
    if (event == net::LinkTransport::Event::Readable) {
        char buffer[kReadBytes];
        const int got = m_transport.Read(buffer, sizeof buffer);
        if (got < 0) {
            Lose(readNs, m_transport.FailReason());
            return;
        }
        if (got > 0) {
            m_session->Received(std::string_view(buffer, static_cast<size_t>(got)), readNs);
        }
    }
    m_session->Tick(readNs);
    if (readNs >= m_nextAliveCheckNs) {
        m_nextAliveCheckNs = readNs + kAliveCheckNs;
        if (!m_transport.Alive()) {
            Lose(readNs, m_transport.FailReason());
        }
    }
}

// The end of a session or an attempt: before the first session came up it
// ends the thread with the reason for Start; after, it is an outage, said
// once, and the link is tried again every second.
void LinkRunner::Loop::Lose(uint64_t nowNs, std::string reason) {
    if (m_session) {
        HandOver(); // what came before the loss still counts
        EndSession(nowNs);
    }
    m_transport.Close();
    if (!m_up) {
        m_firstFailed = true;
        m_runner.m_start.Fail(std::move(reason));
        return;
    }
    const std::string said = m_outage.Lose(nowNs, m_kind.LossText(reason));
    if (!said.empty()) {
        m_runner.Say(said);
    }
}

void LinkRunner::Loop::EndSession(uint64_t nowNs) {
    m_session->End(nowNs);
    m_session.reset();
}

// The session's last writes (an slcan channel closed), as far as the link
// takes them, the transport closed, and what happened summed up.
void LinkRunner::Loop::End() {
    const uint64_t nowNs = m_runner.m_clock();
    if (m_session) {
        SendOutgoing(nowNs);
        m_session->End(nowNs);
        while (m_transport.ReadyToWrite() && m_session->NextWrite(m_write, nowNs) &&
               m_transport.Write(m_write.data(), m_write.size())) {
        }
        m_session.reset();
    }
    m_transport.Close();
    if (!m_up) {
        return;
    }
    m_runner.Say("left, " + std::to_string(m_received) + " frames received" +
                 m_outage.StillDown(nowNs, m_kind.DownText()) + m_kind.SummaryPart() +
                 m_transport.FaultsText() + "; " + std::to_string(m_exchange.InboxDropped()) +
                 " lost as the library's queue was full");
}

LinkRunner::LinkRunner(Clock clock, Log log, LinkKind& kind, net::TransportMaker makeTransport)
    : m_clock(std::move(clock)), m_log(std::move(log)), m_kind(kind),
      m_makeTransport(std::move(makeTransport)) {}

LinkRunner::~LinkRunner() {
    Stop();
}

void LinkRunner::Say(const std::string& text) const {
    if (m_log) {
        m_log(m_kind.Name() + ": " + text);
    }
}

bool LinkRunner::Start(LinkExchange& exchange) {
    Stop();
    const uint64_t openNs = m_kind.OpenNs();
    const uint64_t openEndNs = m_clock() + openNs;
    m_transport = m_makeTransport ? m_makeTransport() : m_kind.MakeTransport();
    const std::string notReady = m_transport->Prepare();
    if (!notReady.empty()) {
        Say(notReady);
        m_transport.reset();
        return false;
    }
    m_exchange = &exchange;
    net::LinkTransport* transport = m_transport.get();
    exchange.SetLinkWake([transport] { transport->Wake(); });
    m_start.Begin();
    m_stop = false;
    if (!m_thread.Start([this, &exchange, openEndNs] { Loop(*this, exchange, openEndNs).Run(); })) {
        Say("no thread for the link");
        Stop();
        return false;
    }
    // The thread keeps the open's deadline; this wait's bound is a safety net.
    const std::optional<std::string> failed = m_start.Wait(
        openNs + kRetryNs, "no answer within " + std::to_string(openNs / 1'000'000'000) + " s");
    if (!failed) {
        return true;
    }
    Say(*failed);
    Stop();
    return false;
}

void LinkRunner::Stop() {
    if (m_thread.Joinable()) {
        m_stop = true;
        m_transport->Wake();
        m_thread.Join();
    }
    if (m_exchange != nullptr) {
        m_exchange->SetLinkWake(nullptr);
        m_exchange = nullptr;
    }
    // Its sockets closed before Winsock is let go.
    m_transport.reset();
}

} // namespace zarnsim
