#include "simulator/core/Simulator.h"

#include <cstring>

#include "control/StdIdentifier.h"
#include "simulator/core/BitTiming.h"
#include "simulator/core/RecordEncoding.h"

namespace zarnsim {

namespace {

constexpr uint64_t kNsPerMs = 1000000;
constexpr uint64_t kReplayLoopGapNs = 10 * kNsPerMs;
constexpr int32_t kBusModeCount = 4;
constexpr int32_t kMaxFramesPerSend = 16;
constexpr int32_t kMinRequestPeriodMs = 10;
constexpr int32_t kMaxRequestPeriodMs = 3600000;
constexpr uint8_t kLastRowOfKind1 = 16;
constexpr uint8_t kLastRow = 19;

bool IsByte(int32_t value) {
    return value >= 0 && value <= 0xFF;
}

bool IsStandardId(int32_t value) {
    return value >= 0 && value <= 0x7FF;
}

uint32_t ReadLittleEndian32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

} // namespace

Simulator::Simulator(Clock clock, ConfigSource configSource)
    : m_clock(std::move(clock)), m_configSource(std::move(configSource)) {
    m_periodic.SetSequenceDone(
        [this](const std::vector<TimedFrame>& frames) { m_trace.PushSequence(frames); });
}

Simulator::~Simulator() = default;

// ---- Lifecycle -------------------------------------------------------------

SimStatus Simulator::Init(const char* libraryName) {
    if (m_phase != Phase::Uninitialised) {
        return SimStatus::AlreadyInitialised;
    }
    if (libraryName == nullptr) {
        return SimStatus::NullPointer;
    }
    m_phase = Phase::Initialised;
    return SimStatus::Ok;
}

SimStatus Simulator::Deinit() {
    switch (m_phase) {
    case Phase::Uninitialised:
        return SimStatus::NotInitialised;
    case Phase::Opened:
    case Phase::Online:
        return SimStatus::AlreadyOpened;
    case Phase::Initialised:
        break;
    }
    m_phase = Phase::Uninitialised;
    return SimStatus::Ok;
}

SimStatus Simulator::Open(int32_t /*hardwareType*/, int32_t /*param1*/, int32_t /*param2*/,
                          int32_t /*param3*/, int32_t* handle) {
    switch (m_phase) {
    case Phase::Uninitialised:
        return SimStatus::NotInitialised;
    case Phase::Opened:
    case Phase::Online:
        return SimStatus::AlreadyOpened;
    case Phase::Initialised:
        break;
    }
    if (handle == nullptr) {
        return SimStatus::NullPointer;
    }
    ConfigLoad load = m_configSource ? m_configSource() : ConfigLoad{SimConfig{}, {}};
    if (!load.config) {
        return SimStatus::ConfigError;
    }
    if (load.config->openStatus != 0) {
        return static_cast<SimStatus>(load.config->openStatus);
    }
    m_config = std::move(*load.config);
    ResetSession();
    *handle = 1;
    m_phase = Phase::Opened;
    return SimStatus::Ok;
}

SimStatus Simulator::Close() {
    switch (m_phase) {
    case Phase::Uninitialised:
        return SimStatus::NotInitialised;
    case Phase::Initialised:
        return SimStatus::NotOpened;
    case Phase::Online:
        return SimStatus::AlreadyOnline;
    case Phase::Opened:
        break;
    }
    ResetSession();
    m_phase = Phase::Initialised;
    return SimStatus::Ok;
}

void Simulator::ResetSession() {
    m_haveBusTiming = false;
    m_bitTimingWord = 0;
    m_busMode = 3;
    m_haveTransmitFrame = false;
    m_observed.Clear();
    m_requestDefined = false;
    m_requestDataDefined = false;
    m_periodic.SwitchOff();
    m_periodic.Suspend();
    m_periodic.SetUnits(m_config.units);
    m_bus.ClearSources();
    m_nodes.clear();
    for (size_t i = 0; i < kVirtualMessageCount; ++i) {
        m_nodes.push_back(std::make_unique<PeriodicNode>(kVirtualMessages[i], m_config.seed));
    }
    m_replay.SetFrames(m_config.replayFrames);
    m_trace.Clear();
    m_transmitQueue.Clear();
    m_receiving = false;
    m_fetchCalls = 0;
}

// ---- Settings, while opened and offline ------------------------------------

SimStatus Simulator::NeedOpenedOffline() const {
    switch (m_phase) {
    case Phase::Uninitialised:
        return SimStatus::NotInitialised;
    case Phase::Initialised:
        return SimStatus::NotOpened;
    case Phase::Online:
        return SimStatus::AlreadyOnline;
    case Phase::Opened:
        break;
    }
    return SimStatus::Ok;
}

SimStatus Simulator::SetGlobalParameters(int32_t first, int32_t second, int32_t third) {
    if (const SimStatus phase = NeedOpenedOffline(); phase != SimStatus::Ok) {
        return phase;
    }
    if (first < 0 || second < 0 || third < 0) {
        return SimStatus::ArgumentOutOfRange;
    }
    return SimStatus::Ok;
}

SimStatus Simulator::SetBusTiming(int32_t busMode, uint32_t bitTimingWord) {
    if (const SimStatus phase = NeedOpenedOffline(); phase != SimStatus::Ok) {
        return phase;
    }
    if (busMode < 0 || busMode >= kBusModeCount || bitTimingWord > 0x7FFFu) {
        return SimStatus::ArgumentOutOfRange;
    }
    m_busMode = busMode;
    m_bitTimingWord = bitTimingWord;
    m_haveBusTiming = true;
    return SimStatus::Ok;
}

SimStatus Simulator::SetBusMode(int32_t busMode) {
    if (const SimStatus phase = NeedOpenedOffline(); phase != SimStatus::Ok) {
        return phase;
    }
    if (busMode < 0 || busMode >= kBusModeCount) {
        return SimStatus::ArgumentOutOfRange;
    }
    m_busMode = busMode;
    return SimStatus::Ok;
}

SimStatus Simulator::SetOnlineParameters(int32_t channel, const uint8_t* record26) {
    if (const SimStatus phase = NeedOpenedOffline(); phase != SimStatus::Ok) {
        return phase;
    }
    if (record26 == nullptr) {
        return SimStatus::NullPointer;
    }
    if (channel != 0) {
        return SimStatus::ArgumentOutOfRange;
    }
    return SimStatus::Ok;
}

SimStatus Simulator::DefineTransmitFrame(int32_t channel, const uint8_t* record24) {
    if (const SimStatus phase = NeedOpenedOffline(); phase != SimStatus::Ok) {
        return phase;
    }
    if (record24 == nullptr) {
        return SimStatus::NullPointer;
    }
    const uint32_t id = ReadLittleEndian32(record24 + 9);
    const uint8_t length = record24[13];
    if (channel != 0 || id > 0x1FFFFFFFu || length > 8) {
        return SimStatus::ArgumentOutOfRange;
    }
    BusFrame frame;
    frame.id = id;
    frame.format = id > 0x7FFu ? IdFormat::Extended : IdFormat::Standard;
    frame.length = length;
    // The record has room for 8 data bytes from offset 14 up to its end at 23.
    std::memcpy(frame.data.data(), record24 + 14, length);
    frame.direction = Direction::Transmitted;
    frame.role = TraceRole::Direct;
    m_transmitFrame = frame;
    m_haveTransmitFrame = true;
    return SimStatus::Ok;
}

SimStatus Simulator::ClearObservedFrames(int32_t channel) {
    if (const SimStatus phase = NeedOpenedOffline(); phase != SimStatus::Ok) {
        return phase;
    }
    if (channel != 0) {
        return SimStatus::ArgumentOutOfRange;
    }
    m_observed.Clear();
    return SimStatus::Ok;
}

SimStatus Simulator::AddObservedFrame(int32_t channel, const uint8_t* rowIndex,
                                      uint32_t identifierWord, int32_t /*reserved1*/,
                                      int32_t /*reserved2*/, int32_t /*reserved3*/) {
    if (const SimStatus phase = NeedOpenedOffline(); phase != SimStatus::Ok) {
        return phase;
    }
    if (rowIndex == nullptr) {
        return SimStatus::NullPointer;
    }
    // A standard identifier word has bits 8 to 12 clear and nothing above bit 15.
    if (channel != 0 || *rowIndex > kLastRow || identifierWord > 0xFFFFu ||
        (identifierWord & 0x1F00u) != 0) {
        return SimStatus::ArgumentOutOfRange;
    }
    const uint32_t identifier = DecodeStdIdentifier(static_cast<uint8_t>(identifierWord & 0xFFu),
                                                    static_cast<uint8_t>(identifierWord >> 8));
    m_observed.Add(*rowIndex, identifier);
    return SimStatus::Ok;
}

SimStatus Simulator::GoOnline() {
    if (const SimStatus phase = NeedOpenedOffline(); phase != SimStatus::Ok) {
        return phase;
    }
    if (!m_haveBusTiming) {
        return SimStatus::NoBusTiming;
    }
    BuildBus(m_clock());
    m_phase = Phase::Online;
    return SimStatus::Ok;
}

void Simulator::BuildBus(uint64_t nowNs) {
    m_bus.ClearSources();
    const double interfaceRate = BitRateFromWord(m_bitTimingWord);
    const double busRate = static_cast<double>(m_config.busBitRate);
    m_receiving = RatesMatch(busRate, interfaceRate);
    m_bus.SetBitTimeNs(BitTimeNs(m_receiving ? interfaceRate : busRate));
    m_bus.Reset(nowNs);
    if (m_config.replay) {
        m_replay.Start(nowNs, m_config.replayLoop ? m_config.replaySpanNs + kReplayLoopGapNs : 0);
        m_bus.AddSource(&m_replay);
    } else if (m_config.virtualNodes) {
        for (const std::unique_ptr<PeriodicNode>& node : m_nodes) {
            node->Start(nowNs);
            m_bus.AddSource(node.get());
        }
    }
    m_periodic.Suspend();
    m_transmitQueue.Clear();
    if (m_receiving) {
        // An interface at the wrong rate cannot send either: its frames would
        // only meet error frames.
        m_bus.AddSource(&m_transmitQueue);
        m_periodic.AttachTo(m_bus);
        m_periodic.Resume(nowNs);
    }
    m_trace.Clear();
    m_observed.ForgetUpdates();
    m_framesSeen = 0;
    m_newFrameSinceFetch = false;
}

// ---- Online ----------------------------------------------------------------

SimStatus Simulator::GoOffline(int32_t channel) {
    if (m_phase != Phase::Online) {
        return SimStatus::NotOnline;
    }
    if (channel != 0) {
        return SimStatus::ArgumentOutOfRange;
    }
    AdvanceToNow();
    m_periodic.Suspend();
    m_bus.ClearSources();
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
        m_buffer.AddObservedUpdates(kKindObservedLow, updates.data(), count);
    }
    count = m_observed.TakeUpdates(kLastRowOfKind1 + 1, kLastRow, updates.data());
    if (count != 0) {
        m_buffer.AddObservedUpdates(kKindObservedHigh, updates.data(), count);
    }
    const TraceChunk chunk = m_trace.TakeChunk(kMaxTracePerBlock);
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
        m_periodic.SwitchOff();
        return SimStatus::Ok;
    }
    if (periodMs < kMinRequestPeriodMs || periodMs > kMaxRequestPeriodMs) {
        return SimStatus::ArgumentOutOfRange;
    }
    if (!m_requestDefined || !m_requestDataDefined) {
        return SimStatus::RequestNotDefined;
    }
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
    if (nowNs > kMaxCatchUpNs && nowNs - kMaxCatchUpNs > m_bus.FreeAtNs()) {
        m_bus.SkipIdleTo(nowNs - kMaxCatchUpNs);
    }
    m_bus.AdvanceTo(nowNs, *this);
}

void Simulator::FrameOnBus(const TimedFrame& frame) {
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

Simulator::Figures Simulator::GetFigures() const {
    Figures figures;
    figures.receiving = m_receiving;
    figures.framesSeen = m_framesSeen;
    figures.busBusyNs = m_bus.BusyNs();
    figures.traceDropped = m_trace.DroppedFrames();
    figures.transmitLost = m_transmitLost;
    figures.frameCounter = m_frameCounter;
    return figures;
}

} // namespace zarnsim
