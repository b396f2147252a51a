#include "simulator/joined/JoinedBus.h"

#include <algorithm>
#include <cstdio>

namespace zarnsim {

JoinedBus::JoinedBus(const SimConfig& config, const BusServices& services,
                     std::unique_ptr<ServerLink> link)
    : m_where(config.joinedServer.value_or(Endpoint{}).host + ":" +
              std::to_string(config.joinedServer.value_or(Endpoint{}).port)),
      m_services(services), m_link(std::move(link)),
      m_sequence(UnitAnswers(config.units),
                 [this](const std::vector<TimedFrame>& frames) { m_sink->SequenceDone(frames); }) {
    if (!m_link) {
        const Endpoint server = config.joinedServer.value_or(Endpoint{});
        m_link = std::make_unique<socketcand::SocketcandClient>(
            services.clock, services.log,
            socketcand::SocketcandClient::Target{server.host, server.port, config.joinedBusName});
    }
}

JoinedBus::~JoinedBus() {
    Close();
}

bool JoinedBus::Open(BusSink& sink) {
    m_sink = &sink;
    // Frames from the server wake the bus's thread, so that they reach the
    // library's own tools as they arrive.
    m_exchange.SetBusWake(m_services.wakeBus);
    if (!m_link->Start(m_exchange)) {
        m_exchange.SetBusWake(nullptr);
        return false;
    }
    return true;
}

void JoinedBus::Close() {
    if (!m_link) {
        return;
    }
    m_link->Stop();
    m_exchange.SetBusWake(nullptr);
    m_exchange.SetAccepting(false);
    m_sequence.Clear();
    if (m_stamps.StepsTaken() != 0 && m_services.log) {
        m_services.log("socketcand " + m_where + ": the server's clock stepped " +
                       std::to_string(m_stamps.StepsTaken()) +
                       " times while joined; each time its frames were stamped anew from "
                       "their arrival");
    }
    m_link.reset();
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
    m_sink->FrameCarried(TimedFrame{frame, stampNs});
    return true;
}

bool JoinedBus::SendOwn(const BusFrame& frame, uint64_t nowNs) {
    TakeReceived();
    uint64_t stampNs = 0;
    return Carry(frame, nowNs, stampNs);
}

void JoinedBus::SendToolFrame(const OutsideFrame& outside, uint64_t nowNs) {
    // The outside tools' frames go to the joined bus like the demo's.
    BusFrame frame;
    static_cast<CanFrame&>(frame) = outside.frame;
    frame.outsideClient = outside.client;
    TakeReceived();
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
        const uint64_t stepsBefore = m_stamps.StepsTaken();
        frame.endNs = m_stamps.Received(received);
        if (m_stamps.StepsTaken() != stepsBefore && m_steppedConnection != received.connection) {
            m_steppedConnection = received.connection;
            SayClockStep();
        }
        m_sink->FrameCarried(frame);
        if (m_receiving) {
            m_sequence.Offer(frame);
        }
    }
}

// Once per connection: a server whose clock steps once often steps again
// (it sets its time from the network).
void JoinedBus::SayClockStep() {
    if (!m_services.log) {
        return;
    }
    const int64_t stepNs = m_stamps.LastStepNs();
    const uint64_t size = static_cast<uint64_t>(stepNs < 0 ? -stepNs : stepNs);
    char seconds[48];
    std::snprintf(seconds, sizeof seconds, "%llu.%02llu s %s",
                  static_cast<unsigned long long>(size / 1'000'000'000),
                  static_cast<unsigned long long>(size % 1'000'000'000 / 10'000'000),
                  stepNs < 0 ? "back" : "ahead");
    m_services.log("socketcand " + m_where + ": the server's clock stepped " + seconds +
                   "; its frames are stamped anew from their arrival");
}

uint64_t JoinedBus::NextSendNs() const {
    return m_receiving ? m_request.NextDueNs() : kNoEventNs;
}

uint64_t JoinedBus::NextEventNs() const {
    uint64_t next = m_receiving ? m_request.NextDueNs() : kNoEventNs;
    const uint64_t closesNs = m_sequence.ClosesAtNs();
    return closesNs < next ? closesNs : next;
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
