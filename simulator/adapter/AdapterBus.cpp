#include "simulator/adapter/AdapterBus.h"

#include "simulator/slcan/ComPortName.h"

namespace zarnsim {

AdapterBus::AdapterBus(const SimConfig& config, const BusServices& services,
                       AdapterLink::PortMaker makePort)
    : m_name(config.slcanPort.value_or("")), m_listenOnly(config.slcanListenOnly),
      m_services(services),
      m_link(services.clock, services.log,
             AdapterLink::Setup{m_name, slcan::ComPortPath(m_name).value_or(m_name),
                                config.slcanBaud, config.busBitRate, config.slcanListenOnly},
             std::move(makePort)),
      m_sequence(UnitAnswers(config.units),
                 [this](const std::vector<TimedFrame>& frames) { m_sink->SequenceDone(frames); }) {}

AdapterBus::~AdapterBus() {
    Close();
}

bool AdapterBus::Open(BusSink& sink) {
    m_sink = &sink;
    // Received frames wake the bus's thread: they reach the tools as they come.
    m_exchange.SetBusWake(m_services.wakeBus);
    m_linked = m_link.Start(m_exchange);
    if (!m_linked) {
        m_exchange.SetBusWake(nullptr);
    }
    return m_linked;
}

void AdapterBus::Close() {
    if (!m_linked) {
        return;
    }
    m_exchange.WantChannel(false, false);
    m_link.Stop();
    m_exchange.SetBusWake(nullptr);
    m_exchange.SetAccepting(false);
    m_sequence.Clear();
    m_linked = false;
}

void AdapterBus::GoOnline(uint64_t nowNs, const OnlineRate& rate) {
    m_receiving = rate.receiving;
    m_request.Suspend();
    if (m_receiving) {
        m_request.Resume(nowNs);
    }
    m_sequence.Clear();
    m_exchange.SetAccepting(true);
    // At another rate the channel stays closed: an open channel acknowledges
    // frames, and a wrong rate would disturb a live bus.
    m_exchange.WantChannel(true, m_receiving);
}

void AdapterBus::GoOffline(uint64_t /*nowNs*/) {
    m_request.Suspend();
    m_exchange.WantChannel(false, false);
    m_exchange.SetAccepting(false);
    m_sequence.Clear();
    m_receiving = false;
}

uint64_t AdapterBus::Stamp(uint64_t ns) {
    if (ns < m_lastStampNs) {
        ns = m_lastStampNs;
    }
    m_lastStampNs = ns;
    return ns;
}

void AdapterBus::TakeReceived() {
    m_exchange.TakeReceived(m_received);
    for (const slcan::AdapterFrame& received : m_received) {
        TimedFrame frame;
        static_cast<CanFrame&>(frame.frame) = received.frame;
        frame.endNs = Stamp(received.stampNs);
        m_sink->FrameCarried(frame);
        if (m_receiving) {
            m_sequence.Offer(frame);
        }
    }
}

bool AdapterBus::Carry(const BusFrame& frame, uint64_t nowNs, uint64_t& stampNs) {
    if (m_listenOnly) {
        if (!m_listenOnlySaid && m_services.log) {
            m_listenOnlySaid = true;
            m_services.log("slcan " + m_name +
                           ": listening only (slcan_listen_only = 1): the library's frames are "
                           "not sent, and counted");
        }
        return false;
    }
    TakeReceived(); // frames that waited are stamped before this one
    if (!m_exchange.Send(frame)) {
        return false;
    }
    stampNs = Stamp(nowNs);
    m_sink->FrameCarried(TimedFrame{frame, stampNs});
    return true;
}

bool AdapterBus::SendOwn(const BusFrame& frame, uint64_t nowNs) {
    uint64_t stampNs = 0;
    return Carry(frame, nowNs, stampNs);
}

void AdapterBus::SendToolFrame(const OutsideFrame& outside, uint64_t nowNs) {
    BusFrame frame;
    static_cast<CanFrame&>(frame) = outside.frame;
    frame.outsideClient = outside.client;
    uint64_t stampNs = 0;
    if (!Carry(frame, nowNs, stampNs)) {
        ++m_toolFramesLost;
    }
}

void AdapterBus::AdvanceTo(uint64_t nowNs) {
    TakeReceived();
    SendDueRequest(nowNs);
    m_sequence.Tick(nowNs);
}

void AdapterBus::SendDueRequest(uint64_t nowNs) {
    if (!m_receiving || m_request.NextDueNs() > nowNs) {
        return;
    }
    uint64_t stampNs = nowNs;
    const bool sent = Carry(m_request.Frame(), nowNs, stampNs);
    m_request.Sent(stampNs);
    if (!sent) {
        ++m_ownFramesLost;
        return;
    }
    m_sequence.Request(TimedFrame{m_request.Frame(), stampNs});
}

uint64_t AdapterBus::NextSendNs() const {
    return m_receiving ? m_request.NextDueNs() : kNoEventNs;
}

uint64_t AdapterBus::NextEventNs() const {
    const uint64_t next = NextSendNs();
    const uint64_t closesNs = m_sequence.ClosesAtNs();
    return closesNs < next ? closesNs : next;
}

void AdapterBus::SwitchPeriodicRequest(const RequestDefinition* request, uint64_t periodNs,
                                       uint64_t nowNs) {
    if (request == nullptr) {
        m_request.SwitchOff();
        return;
    }
    m_request.Define(*request);
    m_request.SwitchOn(nowNs, periodNs);
}

BusFigures AdapterBus::Figures() const {
    BusFigures figures;
    figures.ownFramesLost = m_ownFramesLost;
    figures.toolFramesLost = m_toolFramesLost;
    return figures;
}

} // namespace zarnsim
