#include "simulator/diagnostics/DiagnosticUnit.h"

#include <algorithm>
#include <utility>

#include "simulator/diagnostics/UdsCodes.h"

namespace zarnsim::diag {

namespace {

// 3E 80: the tester keeps the session without asking for an answer.
bool IsQuietTesterPresent(const std::vector<uint8_t>& request) {
    return request.size() == 2 && request[0] == sid::kTesterPresent && request[1] == 0x80;
}

} // namespace

DiagnosticUnit::DiagnosticUnit(const UnitSettings& settings, FaultMemory& faults)
    : m_settings(settings),
      m_obd(settings.answersObd ? std::make_unique<ObdService>(faults, settings.identity.vin)
                                : nullptr),
      m_server(settings.identity, faults, m_obd.get()), m_endpoint(settings.isoTp) {}

void DiagnosticUnit::Start(uint64_t nowNs) {
    m_endpoint.Reset();
    DropAnswers();
    m_server.Reset();
    m_silent = false;
    if (m_obd) {
        m_obd->Start(nowNs);
    }
}

void DiagnosticUnit::FrameOnBus(const CanFrame& frame, uint64_t endNs) {
    if (frame.format != IdentifierFormat::Standard || frame.remote) {
        return;
    }
    const bool physical = frame.id == m_settings.isoTp.receiveId;
    const bool functional = frame.id == m_settings.functionalId;
    if (!physical && !functional) {
        return;
    }
    AdvanceTo(endNs);
    if (m_silent) {
        return; // resetting: deaf and dumb
    }
    if (physical) {
        std::optional<std::vector<uint8_t>> message = m_endpoint.FrameReceived(frame, endNs);
        CheckSendEnded(endNs); // the tester's flow control may have ended a send
        if (message) {
            RequestReceived(*message, Addressing::Physical, endNs);
        }
        return;
    }
    // Functional requests are single frames (ISO 15765-4); the rest is ignored.
    const std::optional<IsoTpPdu> pdu = ReadIsoTpFrame(frame);
    if (pdu && pdu->kind == IsoTpKind::Single) {
        RequestReceived(std::vector<uint8_t>(pdu->payload, pdu->payload + pdu->payloadSize),
                        Addressing::Functional, endNs);
    }
}

// Once the answer is due the unit has done its work, whether or not the bus
// has let the answer go yet.
bool DiagnosticUnit::Working(uint64_t nowNs) const {
    return m_exchangeOpen && nowNs < m_answerDueNs;
}

void DiagnosticUnit::RequestReceived(const std::vector<uint8_t>& request, Addressing addressing,
                                     uint64_t endNs) {
    if (m_exchangeOpen && IsQuietTesterPresent(request)) {
        return; // S3 is stopped while an exchange is open anyway
    }
    if (Working(endNs)) {
        // Still working on the request before: the tester may ask again later.
        Schedule({endNs, NegativeAnswer(request[0], nrc::kBusyRepeatRequest), false});
        return;
    }
    if (m_exchangeOpen) {
        // A tester that asks again while an answer goes out has given up on
        // it. Only the sending stops: a physical request may be arriving.
        DropAnswers();
    }
    UdsOutcome outcome = m_server.Handle(request, addressing, endNs);
    if (!outcome.answer) {
        m_server.ExchangeEnded(endNs);
        if (outcome.resets) {
            BeginSilence(endNs);
        }
        return;
    }
    m_exchangeOpen = true;
    m_resetAfterAnswer = outcome.resets;
    const uint64_t answerNs = endNs + m_settings.responsePendingNs;
    m_answerDueNs = answerNs;
    for (uint64_t pendingNs = endNs; pendingNs < answerNs; pendingNs += kPendingRepeatNs) {
        Schedule({pendingNs, NegativeAnswer(request[0], nrc::kResponsePending), false});
    }
    Schedule({answerNs, std::move(*outcome.answer), true});
}

void DiagnosticUnit::Schedule(Outgoing outgoing) {
    const auto byTime = [](const Outgoing& a, const Outgoing& b) { return a.readyNs < b.readyNs; };
    m_queue.insert(std::upper_bound(m_queue.begin(), m_queue.end(), outgoing, byTime),
                   std::move(outgoing));
    // A message that waits in the endpoint for its time gives way to an
    // earlier one.
    if (m_inEndpoint && !m_endpoint.SendStarted() &&
        m_queue.front().readyNs < m_inEndpoint->readyNs) {
        Outgoing back = std::move(*m_inEndpoint);
        m_inEndpoint.reset();
        m_endpoint.StopSending();
        m_queue.insert(std::upper_bound(m_queue.begin(), m_queue.end(), back, byTime),
                       std::move(back));
    }
    SendNext();
}

void DiagnosticUnit::SendNext() {
    if (m_inEndpoint || m_queue.empty()) {
        return;
    }
    m_inEndpoint = std::move(m_queue.front());
    m_queue.pop_front();
    m_endpoint.Send(m_inEndpoint->message, m_inEndpoint->readyNs);
}

void DiagnosticUnit::FrameSent(uint64_t endNs) {
    if (m_endpoint.FrameSent(endNs)) {
        MessageEnded(endNs);
    }
    AdvanceTo(endNs);
}

void DiagnosticUnit::MessageEnded(uint64_t endNs) {
    const bool final = m_inEndpoint && m_inEndpoint->final;
    m_inEndpoint.reset();
    if (final) {
        ExchangeEnded(endNs);
    }
    SendNext();
}

// A send that the endpoint gave up (no flow control, overflow, too many
// WAITs) ends the message as one that went out would.
void DiagnosticUnit::CheckSendEnded(uint64_t nowNs) {
    if (m_inEndpoint && !m_endpoint.Sending()) {
        MessageEnded(nowNs);
    }
}

void DiagnosticUnit::ExchangeEnded(uint64_t nowNs) {
    m_exchangeOpen = false;
    m_server.ExchangeEnded(nowNs);
    if (m_resetAfterAnswer) {
        BeginSilence(nowNs);
    }
}

void DiagnosticUnit::DropAnswers() {
    m_endpoint.StopSending();
    m_queue.clear();
    m_inEndpoint.reset();
    m_exchangeOpen = false;
    m_resetAfterAnswer = false;
}

void DiagnosticUnit::BeginSilence(uint64_t nowNs) {
    m_endpoint.Reset();
    DropAnswers();
    m_server.Reset();
    m_silent = true;
    m_silentUntilNs = nowNs + kResetSilenceNs;
}

uint64_t DiagnosticUnit::NextTimerNs() const {
    const uint64_t silence = m_silent ? m_silentUntilNs : kNoTimeNs;
    return std::min({m_endpoint.NextTimeoutNs(), m_server.NextTimerNs(), silence});
}

// The timers go off in order, each at its own time, however far the caller
// jumps: a send that timed out ends its exchange then, and S3 counts from it.
void DiagnosticUnit::AdvanceTo(uint64_t nowNs) {
    for (uint64_t dueNs = NextTimerNs(); dueNs <= nowNs; dueNs = NextTimerNs()) {
        m_endpoint.AdvanceTo(dueNs);
        CheckSendEnded(dueNs);
        m_server.AdvanceTo(dueNs);
        if (m_silent && dueNs >= m_silentUntilNs) {
            m_silent = false;
        }
    }
}

} // namespace zarnsim::diag
