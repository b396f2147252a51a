#include "simulator/slcan/SlcanAdapter.h"

#include <utility>

#include "simulator/platform/SerialTransport.h"

namespace zarnsim::slcan {

SlcanAdapter::SlcanAdapter(Setup setup) : m_setup(std::move(setup)) {}

std::unique_ptr<net::LinkTransport> SlcanAdapter::MakeTransport() {
    return net::MakeSerialTransport(m_setup.path, m_setup.baud);
}

std::unique_ptr<LinkSession> SlcanAdapter::NewSession(uint64_t /*nowNs*/, uint64_t upByNs,
                                                      uint32_t number) {
    return std::make_unique<SlcanSession>(
        m_setup.bitRate, upByNs, m_setup.listenOnly ? ChannelMode::ListenOnly : ChannelMode::Normal,
        number, &m_summaries);
}

std::string SlcanAdapter::SummaryPart() const {
    std::string text;
    for (const std::string& summary : m_summaries) {
        text += "; " + summary;
    }
    return text;
}

} // namespace zarnsim::slcan
