#include "simulator/adapter/AdapterBus.h"

#include "simulator/slcan/ComPortName.h"

namespace zarnsim {

namespace {

slcan::SlcanAdapter::Setup SetupOf(const SimConfig& config) {
    const std::string name = config.slcanPort.value_or("");
    return {name, slcan::ComPortPath(name).value_or(name), config.slcanBaud, config.busBitRate,
            config.slcanListenOnly};
}

} // namespace

AdapterBus::AdapterBus(const SimConfig& config, const BusServices& services)
    : LinkedBus(config, services, std::make_unique<slcan::SlcanAdapter>(SetupOf(config))),
      m_listenOnly(config.slcanListenOnly) {}

// Stamps never go back, received or the library's own.
uint64_t AdapterBus::Clamp(uint64_t ns) {
    if (ns < m_lastStampNs) {
        ns = m_lastStampNs;
    }
    m_lastStampNs = ns;
    return ns;
}

bool AdapterBus::Forward(const CanFrame& frame) {
    if (!m_listenOnly) {
        return LinkedBus::Forward(frame);
    }
    if (!m_listenOnlySaid) {
        m_listenOnlySaid = true;
        Say("listening only (slcan_listen_only = 1): the library's frames are not sent, and "
            "counted");
    }
    return false;
}

} // namespace zarnsim
