#include "simulator/joined/JoinedBus.h"

#include "simulator/link/LinkOutage.h"

namespace zarnsim {

namespace {

Endpoint ServerOf(const SimConfig& config) {
    return config.joinedServer.value_or(Endpoint{});
}

} // namespace

JoinedBus::JoinedBus(const SimConfig& config, const BusServices& services)
    : LinkedBus(config, services,
                std::make_unique<socketcand::SocketcandClient>(
                    services.clock, socketcand::SocketcandClient::Target{ServerOf(config).host,
                                                                         ServerOf(config).port,
                                                                         config.joinedBusName})) {}

JoinedBus::~JoinedBus() {
    Close();
}

void JoinedBus::Close() {
    if (!Linked()) {
        return;
    }
    LinkedBus::Close();
    if (m_stamps.StepsTaken() != 0) {
        Say("the server's clock stepped " + std::to_string(m_stamps.StepsTaken()) +
            " times while joined; each time its frames were stamped anew from their arrival");
    }
}

uint64_t JoinedBus::Stamp(const LinkFrame& frame) {
    const uint64_t stepsBefore = m_stamps.StepsTaken();
    const uint64_t stampNs = m_stamps.Received(frame);
    if (m_stamps.StepsTaken() != stepsBefore && m_steppedConnection != frame.connection) {
        m_steppedConnection = frame.connection;
        SayClockStep();
    }
    return stampNs;
}

// Once per connection: a server whose clock steps once often steps again
// (it sets its time from the network).
void JoinedBus::SayClockStep() {
    const int64_t stepNs = m_stamps.LastStepNs();
    const uint64_t size =
        stepNs < 0 ? 0 - static_cast<uint64_t>(stepNs) : static_cast<uint64_t>(stepNs);
    Say("the server's clock stepped " + SecondsText(size) + (stepNs < 0 ? " back" : " ahead") +
        "; its frames are stamped anew from their arrival");
}

} // namespace zarnsim
