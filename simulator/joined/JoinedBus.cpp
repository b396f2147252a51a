#include "simulator/joined/JoinedBus.h"

#include <algorithm>

namespace zarnsim {

AnswerRule JoinedAnswers(const std::vector<ControlUnit>& units) {
    std::vector<uint32_t> ids;
    for (const ControlUnit& unit : units) {
        ids.push_back(unit.responseId);
    }
    AnswerRule rule;
    rule.isAnswer = [ids](const TimedFrame& frame) {
        return frame.frame.format == IdentifierFormat::Standard &&
               std::find(ids.begin(), ids.end(), frame.frame.id) != ids.end();
    };
    rule.windowNs = JoinedBus::kAnswerWindowNs;
    rule.lateNs = JoinedBus::kLateNs;
    return rule;
}

JoinedBus::JoinedBus(const SimConfig& config, const BusServices& services)
    : m_target{config.joinedServer ? config.joinedServer->host : std::string(),
               config.joinedServer ? config.joinedServer->port : uint16_t{0}, config.joinedBusName},
      m_client(services.clock, services.log),
      m_sequence(JoinedAnswers(config.units),
                 [this](const std::vector<TimedFrame>& frames) { m_sink->SequenceDone(frames); }) {}

JoinedBus::~JoinedBus() {
    Close();
}

bool JoinedBus::Open(BusSink& sink) {
    m_sink = &sink;
    return m_client.Start(m_target, m_exchange);
}

void JoinedBus::Close() {
    m_client.Stop();
    m_exchange.SetAccepting(false);
    m_sequence.Clear();
}

void JoinedBus::GoOnline(uint64_t nowNs, const OnlineRate& rate) {
    m_receiving = rate.receiving;
    m_request.Suspend();
    if (m_receiving) {
        m_request.Resume(nowNs);
    }
    m_sequence.Clear();
    m_exchange.SetAccepting(true);
}

void JoinedBus::GoOffline(uint64_t /*nowNs*/) {
    m_request.Suspend();
    m_exchange.SetAccepting(false);
    m_sequence.Clear();
    m_receiving = false;
}

bool JoinedBus::Carry(const BusFrame& frame, uint64_t nowNs, uint64_t& stampNs) {
    if (!m_exchange.Send(frame)) {
        return false;
    }
    stampNs = m_stamps.Own(nowNs);
    m_sink->FrameCarried(TimedFrame{frame, stampNs}, 0);
    return true;
}

bool JoinedBus::SendOwn(const BusFrame& frame, uint64_t nowNs) {
    uint64_t stampNs = 0;
    return Carry(frame, nowNs, stampNs);
}

void JoinedBus::SendToolFrame(const OutsideFrame& outside, uint64_t nowNs) {
    // The outside tools' frames go to the joined bus like the demo's.
    BusFrame frame;
    static_cast<CanFrame&>(frame) = outside.frame;
    frame.outsideClient = outside.client;
    uint64_t stampNs = 0;
    if (!Carry(frame, nowNs, stampNs)) {
        ++m_toolFramesLost;
    }
}

void JoinedBus::AdvanceTo(uint64_t nowNs) {
    TakeReceived();
    SendDueRequest(nowNs);
    m_sequence.Tick(nowNs);
}

void JoinedBus::TakeReceived() {
    m_exchange.TakeReceived(m_received);
    for (const ServerFrame& received : m_received) {
        TimedFrame frame;
        static_cast<CanFrame&>(frame.frame) = received.frame;
        frame.endNs = m_stamps.Received(received);
        // The library's tools get the frame at the time the server gave.
        m_sink->FrameCarried(frame, received.serverNs);
        if (m_receiving) {
            m_sequence.Offer(frame);
        }
    }
}

void JoinedBus::SendDueRequest(uint64_t nowNs) {
    if (!m_receiving || m_request.NextDueNs() > nowNs) {
        return;
    }
    uint64_t stampNs = nowNs;
    const bool sent = Carry(m_request.Frame(), nowNs, stampNs);
    // Cycles missed between two calls are skipped, as a node kept waiting does.
    m_request.Sent(stampNs);
    if (!sent) {
        ++m_ownFramesLost;
        return;
    }
    m_sequence.Request(TimedFrame{m_request.Frame(), stampNs});
}

void JoinedBus::SwitchPeriodicRequest(const RequestDefinition* request, uint64_t periodNs,
                                      uint64_t nowNs) {
    if (request == nullptr) {
        m_request.SwitchOff();
        return;
    }
    m_request.Define(*request);
    m_request.SwitchOn(nowNs, periodNs);
}

BusFigures JoinedBus::Figures() const {
    BusFigures figures;
    figures.ownFramesLost = m_ownFramesLost;
    figures.toolFramesLost = m_toolFramesLost;
    return figures;
}

} // namespace zarnsim
