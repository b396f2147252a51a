#include "simulator/adapter/AdapterBus.h"

#include "simulator/slcan/ComPortName.h"

namespace zarnsim {

AdapterBus::AdapterBus(const SimConfig& config, const BusServices& services,
                       AdapterLink::PortMaker makePort)
    : LinkedBus(config), m_name(config.slcanPort.value_or("")),
      m_listenOnly(config.slcanListenOnly), m_services(services),
      m_link(services.clock, services.log,
             AdapterLink::Setup{m_name, slcan::ComPortPath(m_name).value_or(m_name),
                                config.slcanBaud, config.busBitRate, config.slcanListenOnly},
             std::move(makePort)) {}

AdapterBus::~AdapterBus() {
    Close();
}

bool AdapterBus::Open(BusSink& sink) {
    LinkedBus::Open(sink);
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
    CloseBus();
    m_linked = false;
}

void AdapterBus::LinkOnline(bool online, bool receiving) {
    m_exchange.SetAccepting(online);
    // At another rate the channel stays closed: an open channel acknowledges
    // frames, and a wrong rate would disturb a live bus.
    m_exchange.WantChannel(online, receiving);
}

uint64_t AdapterBus::Stamp(uint64_t ns) {
    if (ns < m_lastStampNs) {
        ns = m_lastStampNs;
    }
    m_lastStampNs = ns;
    return ns;
}

void AdapterBus::TakeFromLink(std::vector<TimedFrame>& into) {
    into.clear();
    m_exchange.TakeReceived(m_received);
    for (const slcan::AdapterFrame& received : m_received) {
        TimedFrame frame;
        static_cast<CanFrame&>(frame.frame) = received.frame;
        frame.endNs = Stamp(received.stampNs);
        into.push_back(frame);
    }
}

bool AdapterBus::Forward(const CanFrame& frame) {
    if (!m_listenOnly) {
        return m_exchange.Send(frame);
    }
    if (!m_listenOnlySaid && m_services.log) {
        m_listenOnlySaid = true;
        m_services.log("slcan " + m_name +
                       ": listening only (slcan_listen_only = 1): the library's frames are not "
                       "sent, and counted");
    }
    return false;
}

} // namespace zarnsim
