#include "simulator/socketcand/client/SocketcandClient.h"

#include <utility>

namespace zarnsim::socketcand {

SocketcandClient::SocketcandClient(Clock clock, Target target, net::Resolver resolve)
    : m_clock(std::move(clock)), m_target(std::move(target)),
      m_where(m_target.host + ":" + std::to_string(m_target.port)), m_resolve(std::move(resolve)) {}

std::unique_ptr<net::LinkTransport> SocketcandClient::MakeTransport() {
    return std::make_unique<net::TcpTransport>(
        m_clock, net::TcpTransport::Target{m_target.host, m_target.port}, m_resolve);
}

std::unique_ptr<LinkSession> SocketcandClient::NewSession(uint64_t nowNs, uint64_t upByNs,
                                                          uint32_t number) {
    return std::make_unique<ServerSession>(m_target.bus, nowNs, upByNs, number, &m_tally);
}

std::string SocketcandClient::SummaryPart() const {
    std::string text;
    if (m_tally.notRead != 0) {
        text += ", " + std::to_string(m_tally.notRead) +
                " of the library's frames dropped as the server did not read";
    }
    text += "; skipped: " + std::to_string(m_tally.remoteFrames) + " remote frames, " +
            std::to_string(m_tally.errorFrames) + " error frames, " +
            std::to_string(m_tally.longFrames) + " with more than 8 data bytes";
    return text;
}

} // namespace zarnsim::socketcand
