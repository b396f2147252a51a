#include "simulator/simulated/SimulatedBus.h"

#include <algorithm>

#include "simulator/bus/BitTiming.h"

namespace zarnsim {

AnswerRule SimulatedAnswers(size_t sequenceLength) {
    AnswerRule rule;
    rule.isAnswer = [](const TimedFrame& frame) {
        return frame.frame.role == TraceRole::Sequence &&
               frame.frame.direction == FrameDirection::Received;
    };
    rule.completeAt = sequenceLength;
    return rule;
}

SimulatedBus::SimulatedBus(const SimConfig& config)
    : m_busRate(static_cast<double>(config.busBitRate)), m_faults(MakeFaultMemories(config.units)),
      m_units(config.units, m_faults), m_diagnostics(config, m_faults),
      m_sequence(SimulatedAnswers(m_units.SequenceLength()),
                 [this](const std::vector<TimedFrame>& frames) { m_sink->SequenceDone(frames); }) {
    if (config.replay) {
        m_replay.emplace(config.replayFrames, config.replayLoop, config.replaySpanNs);
    } else if (config.virtualNodes) {
        for (size_t i = 0; i < kVirtualMessageCount; ++i) {
            m_nodes.push_back(std::make_unique<PeriodicNode>(kVirtualMessages[i], config.seed));
        }
    }
}

bool SimulatedBus::Open(BusSink& sink) {
    m_sink = &sink;
    return true;
}

void SimulatedBus::GoOnline(uint64_t nowNs, const OnlineRate& rate) {
    m_receiving = rate.receiving;
    m_model.ClearSources();
    m_model.SetBitTimeNs(BitTimeNs(m_receiving ? rate.interfaceRate : m_busRate));
    m_model.Reset(nowNs);
    if (m_replay) {
        m_replay->Start(nowNs);
        m_model.AddSource(&*m_replay);
    }
    for (const std::unique_ptr<PeriodicNode>& node : m_nodes) {
        node->Start(nowNs);
        m_model.AddSource(node.get());
    }
    m_transmitQueue.Clear();
    // Outside tools are nodes of the bus whatever the interface's rate.
    m_toolsQueue.Clear();
    m_model.AddSource(&m_toolsQueue);
    // So are the units for a tester: they answer the tools at any rate.
    m_diagnostics.AttachTo(m_model, nowNs);
    m_sequence.Clear();
    if (m_receiving) {
        // An interface at the wrong rate cannot send either: its frames would
        // only meet error frames.
        m_model.AddSource(&m_transmitQueue);
        m_model.AddSource(&m_requestNode);
        m_units.AttachTo(m_model);
        m_request.Resume(nowNs);
    }
}

// The interface's controller stops: frames still waiting for the bus never
// go, and the units' answers to a request under way never come.
OfflineEdge SimulatedBus::GoOffline(uint64_t /*nowNs*/) {
    OfflineEdge edge;
    edge.ownFramesNotSent = m_transmitQueue.Size();
    edge.toolFramesNotSent = m_toolsQueue.Size();
    edge.cycleCut = m_sequence.UnderWay();
    m_ownFramesLost += edge.ownFramesNotSent;
    m_toolFramesLost += edge.toolFramesNotSent;
    m_cyclesCut += edge.cycleCut ? 1 : 0;
    edge.said = m_diagnostics.TransfersEndedShort();
    m_transmitQueue.Clear();
    m_toolsQueue.Clear();
    m_request.Suspend();
    m_units.Stop();
    m_sequence.Clear();
    m_model.ClearSources();
    m_receiving = false;
    return edge;
}

void SimulatedBus::AdvanceTo(uint64_t nowNs) {
    if (nowNs > kMaxCatchUpNs && nowNs - kMaxCatchUpNs > m_model.FreeAtNs()) {
        m_model.SkipIdleTo(nowNs - kMaxCatchUpNs);
    }
    // The units' timers go off in their turn among the frames (the model
    // holds at each, HoldAtNs): a transfer that times out lets the unit's
    // next message contend when it should.
    for (;;) {
        m_model.AdvanceTo(nowNs, *this);
        const uint64_t timerNs = m_diagnostics.NextTimerNs();
        if (timerNs > nowNs) {
            return;
        }
        m_diagnostics.AdvanceTo(timerNs);
    }
}

uint64_t SimulatedBus::HoldAtNs() const {
    return m_diagnostics.NextTimerNs();
}

uint64_t SimulatedBus::NextEventNs() const {
    // The units' timers end transfers and sessions: the tester hears the
    // difference at once.
    const uint64_t nextNs = std::min(m_model.NextEndNs(), m_diagnostics.NextTimerNs());
    return nextNs == kNeverNs ? kNoEventNs : nextNs;
}

bool SimulatedBus::SendOwn(const BusFrame& frame, uint64_t nowNs) {
    return m_transmitQueue.Push(frame, nowNs);
}

void SimulatedBus::SendToolFrame(const OutsideFrame& outside, uint64_t /*nowNs*/) {
    BusFrame frame;
    static_cast<CanFrame&>(frame) = outside.frame;
    frame.outsideClient = outside.client;
    if (!m_toolsQueue.Push(frame, outside.readyNs)) {
        ++m_toolFramesLost;
    }
}

void SimulatedBus::SwitchPeriodicRequest(const RequestDefinition* request, uint64_t periodNs,
                                         uint64_t nowNs) {
    if (request == nullptr) {
        m_request.SwitchOff(); // a cycle under way still completes
        return;
    }
    m_request.Define(*request);
    m_units.Define(*request);
    m_request.SwitchOn(nowNs, periodNs);
}

BusFigures SimulatedBus::Figures() const {
    BusFigures figures;
    figures.busyNs = m_model.BusyNs();
    figures.ownFramesLost = m_ownFramesLost;
    figures.toolFramesLost = m_toolFramesLost;
    figures.cyclesCut = m_cyclesCut;
    return figures;
}

void SimulatedBus::FrameOnBus(const TimedFrame& frame) {
    m_sink->FrameCarried(frame);
    m_diagnostics.FrameOnBus(frame);
    if (frame.frame.role != TraceRole::Sequence) {
        return;
    }
    if (frame.frame.direction == FrameDirection::Transmitted) {
        // The units answer with the codes stored as the request ends.
        m_sequence.SetRule(SimulatedAnswers(m_units.SequenceLength()));
        m_sequence.Request(frame); // a cycle still waiting for answers is handed over
    } else {
        m_sequence.Offer(frame);
    }
}

void SimulatedBus::RequestNode::FrameSent(uint64_t endNs) {
    m_request.Sent(endNs);
    m_units.AnswerRequest(endNs);
}

} // namespace zarnsim
