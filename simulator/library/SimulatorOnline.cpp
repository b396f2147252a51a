#include "simulator/library/Simulator.h"

#include "simulator/library/RecordEncoding.h"
#include "simulator/library/SimulatorLimits.h"

// The calls while online, and the bus brought up to the clock's time.
namespace zarnsim {

using namespace limits;

SimStatus Simulator::GoOffline(int32_t channel) {
    if (m_phase != Phase::Online) {
        return SimStatus::NotOnline;
    }
    if (channel != 0) {
        return SimStatus::ArgumentOutOfRange;
    }
    // The tools' frames that came in up to here go to the bus with the rest:
    // it carries them, or counts them as not sent.
    const uint64_t nowNs = m_clock();
    m_exchange.StopBus(m_toolBatch);
    for (const OutsideFrame& outside : m_toolBatch) {
        m_bus->SendToolFrame(outside, nowNs);
    }
    m_bus->AdvanceTo(nowNs);
    m_exchange.PublishDone();
    const OfflineEdge edge = m_bus->GoOffline(nowNs);
    m_receiving = false;
    m_phase = Phase::Opened;
    SayTraceDropped();
    SayOfflineEdge(edge);
    return SimStatus::Ok;
}

// What going offline left behind is said, as every other loss is: frames
// the demo asked to send that never went, and a request cycle whose
// answers will not be shown.
void Simulator::SayOfflineEdge(const OfflineEdge& edge) {
    if (!m_log) {
        return;
    }
    const auto notSent = [this](uint64_t count, const char* whose) {
        if (count != 0) {
            m_log("Go Offline: " + std::to_string(count) + " of " + whose +
                  " frames had not gone onto the bus yet and were not sent");
        }
    };
    notSent(edge.ownFramesNotSent, "the interface's");
    notSent(edge.toolFramesNotSent, "the tools'");
    if (edge.cycleCut) {
        m_log("Go Offline: the periodic request's cycle under way was cut; its answers are not "
              "shown");
    }
    for (const std::string& text : edge.said) {
        m_log("Go Offline: " + text);
    }
}

// The trace queue bounds what waits for the fetches; what it dropped is said
// at Go Offline, as the other losses are at their end: a demo that polls
// slower than frames come would otherwise miss rows without a word.
void Simulator::SayTraceDropped() {
    const uint64_t dropped = m_trace.DroppedFrames() - m_traceDroppedSaid;
    if (dropped == 0) {
        return;
    }
    m_traceDroppedSaid = m_trace.DroppedFrames();
    if (m_log) {
        m_log(std::to_string(dropped) + " trace frames dropped while online: the trace holds " +
              std::to_string(TraceQueue::kDefaultCapacity) +
              " frames and the fetches did not take them in time (each takes at most " +
              std::to_string(online_data::kMaxTraceFrames) + ")");
    }
}

SimStatus Simulator::SendFrame(int32_t channel, int32_t count) {
    if (m_phase != Phase::Online) {
        return SimStatus::NotOnline;
    }
    if (channel != 0 || count < 1 || count > kMaxFramesPerSend) {
        return SimStatus::ArgumentOutOfRange;
    }
    if (!m_haveTransmitFrame) {
        return SimStatus::NoTransmitFrame;
    }
    AdvanceToNow();
    const uint64_t nowNs = m_clock();
    for (int32_t i = 0; i < count; ++i) {
        // An interface at the wrong rate cannot send: its frames would only
        // meet error frames.
        if (!m_receiving || !m_bus->SendOwn(m_transmitFrame, nowNs)) {
            ++m_transmitLost;
        }
    }
    m_exchange.PublishDone(); // a joined bus carried them at once
    return SimStatus::Ok;
}

SimStatus Simulator::GetOnlineData(const uint8_t** buffer, uint16_t* blockCount) {
    if (m_phase != Phase::Online) {
        return SimStatus::NotOnline;
    }
    if (buffer == nullptr || blockCount == nullptr) {
        return SimStatus::NullPointer;
    }
    if (m_bufferHeld) {
        return SimStatus::BufferStillHeld;
    }
    ++m_fetchCalls;
    if (m_config.failGetOnlineDataEvery != 0 &&
        m_fetchCalls % m_config.failGetOnlineDataEvery == 0) {
        return SimStatus::InjectedFailure;
    }
    AdvanceToNow();

    m_buffer.Begin();
    if (m_framesSeen != 0) {
        if (m_newFrameSinceFetch && m_frameCounter == m_deliveredCounter) {
            // Exactly 65535 frames since the last fetch: still a new value.
            if (++m_frameCounter == 0) {
                m_frameCounter = 1;
            }
        }
        m_buffer.AddLastFrame(m_frameCounter, EncodeFrameRecord(m_lastFrame));
        m_deliveredCounter = m_frameCounter;
        m_newFrameSinceFetch = false;
    }
    std::array<ObservedUpdateRecord, ObservedTable::kRows> updates{};
    size_t count = m_observed.TakeUpdates(0, kLastRowOfKind1, updates.data());
    if (count != 0) {
        m_buffer.AddObservedUpdates(online_data::kObservedKind1, updates.data(), count);
    }
    count = m_observed.TakeUpdates(kLastRowOfKind1 + 1, kLastRow, updates.data());
    if (count != 0) {
        m_buffer.AddObservedUpdates(online_data::kObservedKind2, updates.data(), count);
    }
    const TraceChunk chunk = m_trace.TakeChunk(online_data::kMaxTraceFrames);
    if (chunk.count != 0) {
        m_buffer.AddTrace(chunk);
    }
    *buffer = m_buffer.Data();
    *blockCount = m_buffer.BlockCount();
    m_bufferHeld = true;
    return SimStatus::Ok;
}

SimStatus Simulator::ReleaseOnlineData() {
    // Allowed in any phase: the buffer outlives going offline and closing.
    if (!m_bufferHeld) {
        return SimStatus::NoBufferHeld;
    }
    m_bufferHeld = false;
    return SimStatus::Ok;
}

SimStatus Simulator::DefineRequest(int32_t requestId, int32_t target, int32_t responseService,
                                   int32_t mode) {
    if (m_phase != Phase::Online) {
        return SimStatus::NotOnline;
    }
    if (!IsStandardId(requestId) || !IsByte(target) || !IsByte(responseService) || !IsByte(mode)) {
        return SimStatus::ArgumentOutOfRange;
    }
    if (m_config.failDefineRequest) {
        return SimStatus::InjectedFailure;
    }
    m_request = RequestDefinition{};
    m_request.requestId = static_cast<uint32_t>(requestId);
    m_request.target = static_cast<uint8_t>(target);
    m_request.responseService = static_cast<uint8_t>(responseService);
    m_requestDefined = true;
    m_requestDataDefined = false;
    return SimStatus::Ok;
}

SimStatus Simulator::DefineRequestData(int32_t requestId, int32_t target, int32_t service,
                                       int32_t data1, int32_t data2, int32_t data3, int32_t data4) {
    if (m_phase != Phase::Online) {
        return SimStatus::NotOnline;
    }
    if (!IsStandardId(requestId) || !IsByte(target) || !IsByte(service) || !IsByte(data1) ||
        !IsByte(data2) || !IsByte(data3) || !IsByte(data4)) {
        return SimStatus::ArgumentOutOfRange;
    }
    if (!m_requestDefined || m_request.requestId != static_cast<uint32_t>(requestId) ||
        m_request.target != static_cast<uint8_t>(target)) {
        return SimStatus::RequestNotDefined;
    }
    if (m_config.failDefineRequestData) {
        return SimStatus::InjectedFailure;
    }
    m_request.service = static_cast<uint8_t>(service);
    m_request.data = {static_cast<uint8_t>(data1), static_cast<uint8_t>(data2),
                      static_cast<uint8_t>(data3), static_cast<uint8_t>(data4)};
    m_requestDataDefined = true;
    return SimStatus::Ok;
}

SimStatus Simulator::SetPeriodicRequest(int32_t enable, int32_t periodMs) {
    if (m_phase != Phase::Online) {
        return SimStatus::NotOnline;
    }
    if (enable != 0 && enable != 1) {
        return SimStatus::ArgumentOutOfRange;
    }
    if (enable == 0) {
        AdvanceToNow();
        m_bus->SwitchPeriodicRequest(nullptr, 0, m_clock());
        return SimStatus::Ok;
    }
    if (periodMs < kMinRequestPeriodMs || periodMs > kMaxRequestPeriodMs) {
        return SimStatus::ArgumentOutOfRange;
    }
    if (!m_requestDefined || !m_requestDataDefined) {
        return SimStatus::RequestNotDefined;
    }
    AdvanceToNow();
    m_bus->SwitchPeriodicRequest(&m_request, static_cast<uint64_t>(periodMs) * kNsPerMs, m_clock());
    return SimStatus::Ok;
}

// ---- The bus ---------------------------------------------------------------

void Simulator::AdvanceToNow() {
    if (m_phase != Phase::Online) {
        return;
    }
    const uint64_t nowNs = m_clock();
    TakeToolFrames(nowNs);
    m_bus->AdvanceTo(nowNs);
    m_exchange.PublishDone();
}

uint64_t Simulator::NextEventNs() const {
    if (m_phase != Phase::Online) {
        return LibraryBus::kNoEventNs;
    }
    return m_exchange.Listening() ? m_bus->NextEventNs() : m_bus->NextSendNs();
}

void Simulator::TakeToolFrames(uint64_t nowNs) {
    m_exchange.TakeSubmitted(m_toolBatch);
    for (const OutsideFrame& outside : m_toolBatch) {
        m_bus->SendToolFrame(outside, nowNs);
    }
}

void Simulator::FrameCarried(const TimedFrame& frame) {
    // Outside tools hear the bus whatever the interface's rate, on the
    // library's one clock, whichever bus it is.
    m_exchange.Publish(frame, frame.frame.outsideClient, m_wallTie.UnixNs(frame.endNs));
    if (!m_receiving) {
        return;
    }
    ++m_framesSeen;
    if (++m_frameCounter == 0) {
        m_frameCounter = 1; // 0 would read as "no frame yet"
    }
    m_lastFrame = frame;
    m_newFrameSinceFetch = true;
    m_observed.FrameSeen(frame);
    if (frame.frame.role == TraceRole::Direct) {
        m_trace.PushDirect(frame);
    }
}

void Simulator::SequenceDone(const std::vector<TimedFrame>& frames) {
    m_trace.PushSequence(frames);
}

Simulator::Figures Simulator::GetFigures() const {
    const BusFigures bus = m_bus ? m_bus->Figures() : BusFigures{};
    Figures figures;
    figures.receiving = m_receiving;
    figures.framesSeen = m_framesSeen;
    figures.busBusyNs = bus.busyNs;
    figures.traceDropped = m_trace.DroppedFrames();
    figures.transmitLost = m_transmitLost + m_closedBusFigures.ownFramesLost + bus.ownFramesLost;
    figures.frameCounter = m_frameCounter;
    figures.outsideLost = m_closedBusFigures.toolFramesLost + bus.toolFramesLost;
    return figures;
}

} // namespace zarnsim
