#include "simulator/bus/LinkedBus.h"

namespace zarnsim {

LinkedBus::LinkedBus(const SimConfig& config, const BusServices& services,
                     std::unique_ptr<LinkKind> kind)
    : m_services(services), m_kind(std::move(kind)),
      m_runner(services.clock, services.log, *m_kind, services.makeTransport),
      m_sequence(UnitAnswers(config.units),
                 [this](const std::vector<TimedFrame>& frames) { m_sink->SequenceDone(frames); }) {}

LinkedBus::~LinkedBus() {
    Close();
}

void LinkedBus::Say(const std::string& text) const {
    if (m_services.log) {
        m_services.log(m_kind->Name() + ": " + text);
    }
}

bool LinkedBus::Open(BusSink& sink) {
    m_sink = &sink;
    // Frames received wake the bus's thread, so that they reach the
    // library's own tools as they arrive.
    m_exchange.SetBusWake(m_services.wakeBus);
    m_linked = m_runner.Start(m_exchange);
    if (!m_linked) {
        m_exchange.SetBusWake(nullptr);
    }
    return m_linked;
}

void LinkedBus::Close() {
    if (!m_linked) {
        return;
    }
    m_exchange.WantChannel(LinkChannel::Closed);
    m_runner.Stop();
    m_exchange.SetBusWake(nullptr);
    m_exchange.SetAccepting(false);
    m_sequence.Clear();
    m_linked = false;
}

void LinkedBus::GoOnline(uint64_t nowNs, const OnlineRate& rate) {
    m_receiving = rate.receiving;
    m_request.Suspend();
    if (m_receiving) {
        m_request.Resume(nowNs);
    }
    m_sequence.Clear();
    // Frames that arrive while the interface is offline are not kept. At
    // another rate a channel stays closed: an open channel acknowledges
    // frames, and a wrong rate would disturb a live bus.
    m_exchange.SetAccepting(true);
    m_exchange.WantChannel(m_receiving ? LinkChannel::Open : LinkChannel::OtherRate);
}

// The frames handed over went to the link at once: it writes them before
// it closes the channel. Only a cycle's answers still to come are cut.
OfflineEdge LinkedBus::GoOffline(uint64_t /*nowNs*/) {
    OfflineEdge edge;
    edge.cycleCut = m_sequence.UnderWay();
    m_cyclesCut += edge.cycleCut ? 1 : 0;
    m_request.Suspend();
    m_exchange.SetAccepting(false);
    m_exchange.WantChannel(LinkChannel::Closed);
    m_sequence.Clear();
    m_receiving = false;
    return edge;
}

void LinkedBus::TakeReceived() {
    m_exchange.TakeReceived(m_linkFrames);
    for (const LinkFrame& received : m_linkFrames) {
        TimedFrame frame;
        static_cast<CanFrame&>(frame.frame) = received.frame;
        frame.endNs = Stamp(received);
        m_sink->FrameCarried(frame);
        if (m_receiving) {
            m_sequence.Offer(frame);
        }
    }
}

bool LinkedBus::Carry(const BusFrame& frame, uint64_t nowNs, uint64_t& stampNs) {
    TakeReceived(); // frames that waited are stamped before this one
    if (!Forward(frame)) {
        return false;
    }
    stampNs = StampOwn(nowNs);
    m_sink->FrameCarried(TimedFrame{frame, stampNs});
    return true;
}

bool LinkedBus::SendOwn(const BusFrame& frame, uint64_t nowNs) {
    uint64_t stampNs = 0;
    return Carry(frame, nowNs, stampNs);
}

void LinkedBus::SendToolFrame(const OutsideFrame& outside, uint64_t nowNs) {
    // The outside tools' frames go to the real bus like the demo's.
    BusFrame frame;
    static_cast<CanFrame&>(frame) = outside.frame;
    frame.outsideClient = outside.client;
    uint64_t stampNs = 0;
    if (!Carry(frame, nowNs, stampNs)) {
        ++m_toolFramesLost;
    }
}

void LinkedBus::AdvanceTo(uint64_t nowNs) {
    TakeReceived();
    SendDueRequest(nowNs);
    m_sequence.Tick(nowNs);
}

// On the interface's timer: on time, whether or not the demo calls.
void LinkedBus::SendDueRequest(uint64_t nowNs) {
    if (!m_receiving || m_request.NextDueNs() > nowNs) {
        return;
    }
    uint64_t stampNs = nowNs;
    const bool sent = Carry(m_request.Frame(), nowNs, stampNs);
    // Due one period after the last due time on the library's clock,
    // whatever the stamps; a cycle missed is skipped, as a node kept
    // waiting does.
    m_request.Sent(nowNs);
    if (!sent) {
        ++m_ownFramesLost;
        return;
    }
    m_sequence.Request(TimedFrame{m_request.Frame(), stampNs});
}

uint64_t LinkedBus::NextSendNs() const {
    return m_receiving ? m_request.NextDueNs() : kNoEventNs;
}

uint64_t LinkedBus::NextEventNs() const {
    const uint64_t next = NextSendNs();
    const uint64_t closesNs = m_sequence.ClosesAtNs();
    return closesNs < next ? closesNs : next;
}

void LinkedBus::SwitchPeriodicRequest(const RequestDefinition* request, uint64_t periodNs,
                                      uint64_t nowNs) {
    if (request == nullptr) {
        m_request.SwitchOff();
        return;
    }
    m_request.Define(*request);
    m_request.SwitchOn(nowNs, periodNs);
}

BusFigures LinkedBus::Figures() const {
    BusFigures figures;
    figures.ownFramesLost = m_ownFramesLost;
    figures.toolFramesLost = m_toolFramesLost;
    figures.cyclesCut = m_cyclesCut;
    return figures;
}

} // namespace zarnsim
