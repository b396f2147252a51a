/*
 * The calls below check the phase, then their arguments, then the configuration's injected
 * failures, and only after that call AdvanceToNow. The bus model runs to the clock's time and
 * calls FrameOnBus for each frame that ends; a remote bus feeds FrameCarried directly instead.
 * FrameCarried publishes every frame to outside tools and, only while receiving, updates the
 * counters, the last frame, the observed table, the trace and the periodic request. GetOnlineData
 * drains these into one buffer that stays held until ReleaseOnlineData.
 */
#include "simulator/core/Simulator.h"

#include "simulator/core/RecordEncoding.h"
#include "simulator/core/SimulatorLimits.h"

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
    // Advancing first delivers every frame that ended up to now while the sources are still on the
    // bus; clearing them afterwards drops what had not yet gone out.
    AdvanceToNow();
    m_periodic.Suspend();
    m_bus.ClearSources();
    m_exchange.SetBusRunning(false);
    StopRemoteBus();
    m_receiving = false;
    m_phase = Phase::Opened;
    return SimStatus::Ok;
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
    if (m_config.remote) {
        SendRemote(count);
        return SimStatus::Ok;
    }
    // Every copy is queued at the same nowNs; a copy sent while not receiving, or finding the
    // queue full, is counted in m_transmitLost while the call still returns Ok, so 16 copies with
    // room for 10 count 6 lost.
    const uint64_t nowNs = m_clock();
    for (int32_t i = 0; i < count; ++i) {
        if (!m_receiving || !m_transmitQueue.Push(m_transmitFrame, nowNs)) {
            ++m_transmitLost;
        }
    }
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
    // The count rises before the injected check, so with failGetOnlineDataEvery 3, calls 3, 6 and
    // 9 fail, and they return before the bus advances or the buffer is touched.
    ++m_fetchCalls;
    if (m_config.failGetOnlineDataEvery != 0 &&
        m_fetchCalls % m_config.failGetOnlineDataEvery == 0) {
        return SimStatus::InjectedFailure;
    }
    AdvanceToNow();

    m_buffer.Begin();
    if (m_framesSeen != 0) {
        // m_frameCounter cycles through 1 to 65535, so a delivered 7 reads 7 again after 65535
        // frames; m_newFrameSinceFetch tells this apart from no frame at all.
        if (m_newFrameSinceFetch && m_frameCounter == m_deliveredCounter) {
            // Exactly 65535 frames since the last fetch: still a new value.
            if (++m_frameCounter == 0) {
                m_frameCounter = 1;
            }
        }
        // Once any frame has been seen since going online, each fetch carries the last frame, with
        // an unchanged counter if nothing new came.
        m_buffer.AddLastFrame(m_frameCounter, EncodeFrameRecord(m_lastFrame));
        m_deliveredCounter = m_frameCounter;
        m_newFrameSinceFetch = false;
    }
    std::array<ObservedUpdateRecord, ObservedTable::kRows> updates{};
    // Both calls write into the same array from its start, so the first block has to be added
    // before the second call overwrites it.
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
    // Until ReleaseOnlineData, later fetches get BufferStillHeld, so the bytes handed out stay as
    // they were.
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
    // Starting from an empty definition drops the service and data of an earlier request;
    // m_requestDataDefined is cleared, so SetPeriodicRequest needs DefineRequestData again.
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
    // Data attaches only to the request last defined: after 0x7E0 with target 0x10, data for 0x7E0
    // with target 0x11 gives RequestNotDefined.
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
    // Switching off skips the period and definition checks, so enable 0 with any periodMs
    // succeeds.
    if (enable == 0) {
        AdvanceToNow();
        m_periodic.SwitchOff();
        return SimStatus::Ok;
    }
    if (periodMs < kMinRequestPeriodMs || periodMs > kMaxRequestPeriodMs) {
        return SimStatus::ArgumentOutOfRange;
    }
    if (!m_requestDefined || !m_requestDataDefined) {
        return SimStatus::RequestNotDefined;
    }
    // Advancing first makes the period count from the clock's time now; periodMs 100 becomes
    // 100,000,000 ns.
    AdvanceToNow();
    m_periodic.Define(m_request);
    m_periodic.SwitchOn(m_clock(), static_cast<uint64_t>(periodMs) * kNsPerMs);
    return SimStatus::Ok;
}

// ---- The bus ---------------------------------------------------------------

void Simulator::AdvanceToNow() {
    if (m_phase != Phase::Online) {
        return;
    }
    const uint64_t nowNs = m_clock();
    if (m_config.remote) {
        AdvanceRemote(nowNs);
        return;
    }
    // With the bus free at 5 s and the clock at 60 s, the bus skips idle to 50 s and simulates
    // only the last 10 s; the first test keeps the subtraction from wrapping while the clock is
    // under 10 s.
    if (nowNs > kMaxCatchUpNs && nowNs - kMaxCatchUpNs > m_bus.FreeAtNs()) {
        m_bus.SkipIdleTo(nowNs - kMaxCatchUpNs);
    }
    // Outside frames are queued before the bus runs, so those ready before nowNs can go on the bus
    // in this same advance.
    TakeOutsideFrames();
    m_bus.AdvanceTo(nowNs, *this);
}

void Simulator::TakeOutsideFrames() {
    m_exchange.TakeSubmitted(m_outsideBatch);
    for (const OutsideFrame& outside : m_outsideBatch) {
        BusFrame frame;
        // Only the CanFrame part is copied; outsideClient goes with it so that FrameCarried can
        // hand Publish the sending client.
        static_cast<CanFrame&>(frame) = outside.frame;
        frame.outsideClient = outside.client;
        // A full queue drops the frame, and the drop shows as outsideLost in GetFigures.
        if (!m_outsideQueue.Push(frame, outside.readyNs)) {
            ++m_outsideLost;
        }
    }
}

void Simulator::FrameOnBus(const TimedFrame& frame) {
    // Bus times are on the monotonic clock; the wall tie turns the frame's end into Unix
    // nanoseconds for outside tools.
    FrameCarried(frame, m_wallTie.UnixNs(frame.endNs));
}

void Simulator::FrameCarried(const TimedFrame& frame, uint64_t unixEndNs) {
    // Outside tools hear the bus whatever the interface's rate, at the PC's time.
    m_exchange.Publish(frame, frame.frame.outsideClient, unixEndNs);
    // Not receiving, a frame still reaches outside tools above, but no counter, last frame,
    // observed row, trace or periodic request changes.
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
    // Direct frames go into the trace as they are, Sequence frames are collected by the periodic
    // request, and None frames feed only the counters and the observed table.
    switch (frame.frame.role) {
    case TraceRole::Direct:
        m_trace.PushDirect(frame);
        break;
    case TraceRole::Sequence:
        m_periodic.Collect(frame);
        break;
    case TraceRole::None:
        break;
    }
}

// The bus is not advanced here, so frames that ended after the last advance are not yet counted.
Simulator::Figures Simulator::GetFigures() const {
    Figures figures;
    figures.receiving = m_receiving;
    figures.framesSeen = m_framesSeen;
    figures.busBusyNs = m_bus.BusyNs();
    figures.traceDropped = m_trace.DroppedFrames();
    figures.transmitLost = m_transmitLost;
    figures.frameCounter = m_frameCounter;
    figures.outsideLost = m_outsideLost;
    return figures;
}

} // namespace zarnsim
