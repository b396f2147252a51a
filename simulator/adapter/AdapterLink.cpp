#include "simulator/adapter/AdapterLink.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "simulator/bus/LinkOutage.h"
#include "simulator/slcan/AdapterSession.h"
#include "simulator/slcan/SlcanCommands.h"

namespace zarnsim {

using slcan::AdapterSession;

namespace {

constexpr size_t kReadBytes = 4096;

} // namespace

// One run of the port's thread: the port, the adapter's session on it, the
// channel as the bus wants it, and the counts for the summary at the end.
class AdapterLink::Loop {
  public:
    Loop(AdapterLink& link, std::unique_ptr<net::SerialPort> port, AdapterExchange& exchange,
         uint64_t openEndNs)
        : m_link(link), m_port(std::move(port)), m_exchange(exchange),
          m_session(std::in_place, link.m_setup.bitRate, openEndNs) {}

    void Run();

  private:
    bool PortOpen() const { return m_session.has_value(); }
    void Reopen(uint64_t nowNs);
    void FollowChannel(int wanted, uint64_t nowNs);
    void SendOutgoing();
    bool WriteCommands(uint64_t nowNs);
    bool ReadAndTick(uint64_t nowNs);
    void HandOver();
    void Lose(uint64_t nowNs, const std::string& reason);
    void End();

    AdapterLink& m_link;
    std::unique_ptr<net::SerialPort> m_port;
    AdapterExchange& m_exchange;
    std::optional<AdapterSession> m_session; // while the port is open

    bool m_opened = false;      // the first open succeeded: Start was told
    bool m_firstFailed = false; // the first open failed: Start was told why
    LinkOutage m_outage;        // lost while open, not yet back
    uint64_t m_nextAttemptNs = 0;
    int m_channel = 0;       // what was last asked of the session (AdapterExchange::WantedChannel)
    uint64_t m_received = 0; // over all sessions
    std::string m_summary;   // of the sessions that ended
    std::vector<CanFrame> m_outgoing;
    std::vector<slcan::AdapterFrame> m_frames;
    std::vector<slcan::AdapterEvent> m_events;
    std::string m_write;
};

void AdapterLink::Loop::Run() {
    while (!m_link.m_stop && !m_firstFailed) {
        const uint64_t nowNs = m_link.m_clock();
        if (!PortOpen()) {
            SendOutgoing(); // counted: the adapter is gone
            if (nowNs >= m_nextAttemptNs) {
                Reopen(nowNs);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(kReadWaitMs));
            }
            continue;
        }
        // Frames handed over before the channel is to close go out first;
        // at an opening the channel goes first.
        const int wanted = m_exchange.WantedChannel();
        if (wanted == 1) {
            FollowChannel(wanted, nowNs);
            SendOutgoing();
        } else {
            SendOutgoing();
            FollowChannel(wanted, nowNs);
        }
        if (!WriteCommands(nowNs) || !ReadAndTick(nowNs)) {
            continue;
        }
        HandOver();
        if (m_session->Failed()) {
            // The open did not go through: at the start Start says why, after a
            // reconnection it is one more failed attempt.
            if (!m_opened) {
                m_link.m_start.Fail(m_session->FailReason());
                break;
            }
            Lose(nowNs, m_session->FailReason());
        } else if (m_session->Open() && !m_opened) {
            m_opened = true;
            m_link.m_start.Up();
        } else if (m_session->Open() && m_outage.Down()) {
            m_link.Say(m_outage.Back(nowNs));
        }
    }
    End();
}

// The port opened again and a new session begun; the channel follows once
// the adapter is open.
void AdapterLink::Loop::Reopen(uint64_t nowNs) {
    m_nextAttemptNs = nowNs + kRetryNs;
    if (m_port->Open(m_link.m_setup.path, m_link.m_setup.baud).error != net::PortError::None) {
        return;
    }
    m_session.emplace(m_link.m_setup.bitRate, nowNs + AdapterSession::kOpenTimeNs);
    m_channel = 0;
}

// O or L when the bus goes online at the adapter's rate, C when it goes
// offline; at another rate the channel stays closed.
void AdapterLink::Loop::FollowChannel(int wanted, uint64_t nowNs) {
    if (wanted == m_channel || !m_session->Open()) {
        return;
    }
    if (m_channel != 0) {
        m_session->GoOffline();
    }
    if (wanted != 0) {
        m_session->GoOnline(m_link.m_setup.listenOnly ? slcan::ChannelMode::ListenOnly
                                                      : slcan::ChannelMode::Normal,
                            wanted == 1, nowNs);
    }
    m_channel = wanted;
}

void AdapterLink::Loop::SendOutgoing() {
    m_exchange.TakeOutgoing(m_outgoing);
    for (const CanFrame& frame : m_outgoing) {
        if (!PortOpen() || !m_session->Open()) {
            m_outage.NotSent();
            continue;
        }
        // Refusals (listen only, a closed channel) are counted by the session.
        m_session->Send(frame);
    }
}

bool AdapterLink::Loop::WriteCommands(uint64_t nowNs) {
    while (m_session->NextWrite(m_write, nowNs)) {
        if (!m_port->Write(m_write.data(), m_write.size())) {
            Lose(nowNs, "a write failed");
            return false;
        }
    }
    return true;
}

// Reads what came within kReadWaitMs (less when the session has a deadline
// sooner), then lets the session check its deadlines.
bool AdapterLink::Loop::ReadAndTick(uint64_t nowNs) {
    const uint64_t checkNs = m_session->NextCheckNs();
    unsigned waitMs = kReadWaitMs;
    if (checkNs > nowNs && checkNs - nowNs < uint64_t{kReadWaitMs} * 1'000'000) {
        waitMs = static_cast<unsigned>((checkNs - nowNs) / 1'000'000) + 1;
    }
    char buffer[kReadBytes];
    const int got = m_port->Read(buffer, sizeof buffer, waitMs);
    const uint64_t readNs = m_link.m_clock();
    if (got < 0) {
        Lose(readNs, "a read failed");
        return false;
    }
    if (got == 0 && !m_port->Alive()) {
        Lose(readNs, "the port no longer answers");
        return false;
    }
    if (got > 0) {
        m_session->Received(std::string_view(buffer, static_cast<size_t>(got)), readNs);
    }
    m_session->Tick(readNs);
    return true;
}

void AdapterLink::Loop::HandOver() {
    m_session->TakeFrames(m_frames);
    for (const slcan::AdapterFrame& frame : m_frames) {
        m_exchange.Deliver(frame);
    }
    m_received += m_frames.size();
    m_session->TakeEvents(m_events);
    for (const slcan::AdapterEvent& event : m_events) {
        m_link.Say(event.text);
    }
}

// The port closed; before the first open Start is told, after it the outage
// is said once and the port looked for again every second.
void AdapterLink::Loop::Lose(uint64_t nowNs, const std::string& reason) {
    if (m_session) {
        const std::string summary = m_session->Summary();
        m_summary += (m_summary.empty() ? "" : "; ") + summary;
        m_session.reset();
    }
    m_port->Close();
    m_nextAttemptNs = nowNs + kRetryNs;
    if (!m_opened) {
        m_firstFailed = true;
        m_link.m_start.Fail(reason);
        return;
    }
    const std::string said = m_outage.Lose(nowNs, "the adapter is gone (" + reason + ")");
    if (!said.empty()) {
        m_link.Say(said);
    }
}

// The channel closed (C) and the port with it; what happened, summed up.
void AdapterLink::Loop::End() {
    if (PortOpen()) {
        if (m_session->GoOffline()) {
            const uint64_t nowNs = m_link.m_clock();
            while (m_session->NextWrite(m_write, nowNs) &&
                   m_port->Write(m_write.data(), m_write.size())) {
            }
        }
        m_summary += (m_summary.empty() ? "" : "; ") + m_session->Summary();
        m_session.reset();
    }
    m_port->Close();
    if (!m_opened) {
        return;
    }
    std::string text = "left, " + std::to_string(m_received) + " frames received";
    text += m_outage.StillDown(m_link.m_clock(), "the adapter gone");
    text += "; " + m_summary + "; " + std::to_string(m_exchange.InboxDropped()) +
            " lost as the library's queue was full";
    m_link.Say(text);
}

AdapterLink::AdapterLink(Clock clock, Log log, Setup setup, PortMaker makePort)
    : m_clock(std::move(clock)), m_log(std::move(log)), m_setup(std::move(setup)),
      m_makePort(makePort ? std::move(makePort) : PortMaker(net::MakeSystemSerialPort)) {}

AdapterLink::~AdapterLink() {
    Stop();
}

void AdapterLink::Say(const std::string& text) const {
    if (m_log) {
        m_log("slcan " + m_setup.name + ": " + text);
    }
}

bool AdapterLink::Start(AdapterExchange& exchange) {
    Stop();
    const uint64_t openEndNs = m_clock() + AdapterSession::kOpenTimeNs;
    std::unique_ptr<net::SerialPort> port = m_makePort();
    const net::PortOpen opened = port->Open(m_setup.path, m_setup.baud);
    if (opened.error != net::PortError::None) {
        Say(net::PortOpenText(opened));
        return false;
    }
    m_start.Begin();
    m_stop = false;
    auto loop = std::make_shared<Loop>(*this, std::move(port), exchange, openEndNs);
    if (!m_thread.Start([loop] { loop->Run(); })) {
        Say("no thread for the port");
        return false;
    }
    // The session keeps the open's deadline; the wait's own bound is a safety net.
    const std::optional<std::string> failed =
        m_start.Wait(AdapterSession::kOpenTimeNs + kRetryNs, "no answer within 3 s");
    if (!failed) {
        return true;
    }
    Say(*failed);
    Stop();
    return false;
}

void AdapterLink::Stop() {
    if (m_thread.Joinable()) {
        m_stop = true;
        m_thread.Join();
    }
}

} // namespace zarnsim
