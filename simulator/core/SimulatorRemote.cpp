#include "simulator/core/Simulator.h"

// The library on a remote bus (socketcand_remote): received frames already
// happened on that bus, so they bypass the bus model and keep their server's
// spacing; the library's own frames (the transmit frame, the periodic
// request, the outside tools' frames) go to the server and are stamped when
// sent, on the same clock. Nothing here waits for the network: the client's
// thread does, behind the RemoteExchange.
namespace zarnsim {

bool Simulator::StartRemote(const SimConfig& config) {
    if (m_remote == nullptr || !m_remote->Start(config, m_remoteExchange)) {
        return false;
    }
    m_remoteStarted = true;
    return true;
}

void Simulator::StopRemote() {
    if (m_remoteStarted) {
        m_remote->Stop();
        m_remoteStarted = false;
    }
    StopRemoteBus();
}

void Simulator::StopRemoteBus() {
    m_remoteExchange.SetAccepting(false);
    m_remoteAnswers.Clear();
}

void Simulator::BuildRemoteBus(uint64_t nowNs) {
    // No virtual node, replay or answering unit: the bus is the remote one.
    m_bus.Reset(nowNs);
    m_periodic.Suspend();
    if (m_receiving) {
        m_periodic.Resume(nowNs);
    }
    m_remoteAnswers.Clear();
    m_exchange.SetBusRunning(true);
    m_remoteExchange.SetAccepting(true);
    m_trace.Clear();
    m_observed.ForgetUpdates();
    m_framesSeen = 0;
    m_newFrameSinceFetch = false;
}

void Simulator::SendRemote(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        // An interface at the wrong rate cannot send, as on the simulated bus.
        if (!m_receiving || !m_remoteExchange.Send(m_transmitFrame)) {
            ++m_transmitLost;
            continue;
        }
        const TimedFrame sent{m_transmitFrame, m_remoteStamps.Own(m_clock())};
        FrameCarried(sent, m_wallTie.UnixNs(sent.endNs));
    }
}

void Simulator::AdvanceRemote(uint64_t nowNs) {
    // The outside tools' frames go to the remote bus like the demo's.
    m_exchange.TakeSubmitted(m_outsideBatch);
    for (const OutsideFrame& outside : m_outsideBatch) {
        TimedFrame sent;
        static_cast<CanFrame&>(sent.frame) = outside.frame;
        sent.frame.outsideClient = outside.client;
        if (!m_remoteExchange.Send(outside.frame)) {
            ++m_outsideLost;
            continue;
        }
        sent.endNs = m_remoteStamps.Own(nowNs);
        FrameCarried(sent, m_wallTie.UnixNs(sent.endNs));
    }

    m_remoteExchange.TakeReceived(m_remoteBatch);
    for (const RemoteFrame& received : m_remoteBatch) {
        TimedFrame frame;
        static_cast<CanFrame&>(frame.frame) = received.frame;
        frame.endNs = m_remoteStamps.Received(received);
        // Outside tools get the frame at the time the remote server gave.
        FrameCarried(frame, received.serverNs);
        if (m_receiving) {
            m_remoteAnswers.Offer(frame);
        }
    }

    if (m_receiving && m_periodic.NextReadyNs() <= nowNs) {
        TimedFrame request{m_periodic.NextFrame(), m_remoteStamps.Own(nowNs)};
        request.frame.role = TraceRole::None; // its sequence is collected below
        // Cycles missed between two calls are skipped, as a node kept waiting does.
        m_periodic.FrameSent(request.endNs);
        if (m_remoteExchange.Send(request.frame)) {
            FrameCarried(request, m_wallTie.UnixNs(request.endNs));
            m_remoteAnswers.Request(request);
        } else {
            ++m_transmitLost;
        }
    }
    m_remoteAnswers.Tick(nowNs);
}

} // namespace zarnsim
