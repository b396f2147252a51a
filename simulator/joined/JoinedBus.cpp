#include "simulator/joined/JoinedBus.h"

#include <cstdio>

#include "simulator/joined/SocketcandClient.h"

namespace zarnsim {

JoinedBus::JoinedBus(const SimConfig& config, const BusServices& services,
                     std::unique_ptr<ServerLink> link)
    : LinkedBus(config), m_where(config.joinedServer.value_or(Endpoint{}).host + ":" +
                                 std::to_string(config.joinedServer.value_or(Endpoint{}).port)),
      m_services(services), m_link(std::move(link)) {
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
    LinkedBus::Open(sink);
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
    CloseBus();
    if (m_stamps.StepsTaken() != 0 && m_services.log) {
        m_services.log("socketcand " + m_where + ": the server's clock stepped " +
                       std::to_string(m_stamps.StepsTaken()) +
                       " times while joined; each time its frames were stamped anew from "
                       "their arrival");
    }
    m_link.reset();
}

void JoinedBus::LinkOnline(bool online, bool /*receiving*/) {
    // Frames that arrive while the interface is offline are not kept.
    m_exchange.SetAccepting(online);
}

void JoinedBus::TakeFromLink(std::vector<TimedFrame>& into) {
    into.clear();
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
        into.push_back(frame);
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

} // namespace zarnsim
