#include "simulator/library/Simulator.h"

#include <utility>

#include "simulator/library/BusFactory.h"

// Construction and the lifecycle: Init, Open, Close, Deinit.
namespace zarnsim {

Simulator::Simulator(Clock clock, ConfigSource configSource, ToolsAccess* tools, Log log,
                     Clock unixClock, std::function<void()> wakeBus)
    : m_clock(std::move(clock)), m_unixClock(std::move(unixClock)), m_log(std::move(log)),
      m_wakeBus(std::move(wakeBus)), m_configSource(std::move(configSource)), m_tools(tools) {
    // A tool's frame goes onto the bus at once, not at the demo's next call.
    m_exchange.SetBusWake(m_wakeBus);
}

Simulator::~Simulator() {
    // Only what is open is closed: destroyed at the library's unload, with
    // nothing open, nothing is locked.
    if (m_bus || m_toolsStarted) {
        CloseBus();
    }
}

void Simulator::CloseBus() {
    if (m_toolsStarted) {
        m_tools->Stop();
        m_toolsStarted = false;
    }
    m_exchange.SetBusRunning(false);
    if (m_bus) {
        m_bus->Close();
        const BusFigures figures = m_bus->Figures();
        m_closedBusFigures.ownFramesLost += figures.ownFramesLost;
        m_closedBusFigures.toolFramesLost += figures.toolFramesLost;
        m_bus.reset();
    }
}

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

SimStatus Simulator::NeedInitialisedNotOpened() const {
    switch (m_phase) {
    case Phase::Uninitialised:
        return SimStatus::NotInitialised;
    case Phase::Opened:
    case Phase::Online:
        return SimStatus::AlreadyOpened;
    case Phase::Initialised:
        break;
    }
    return SimStatus::Ok;
}

SimStatus Simulator::Deinit() {
    if (const SimStatus phase = NeedInitialisedNotOpened(); phase != SimStatus::Ok) {
        return phase;
    }
    m_phase = Phase::Uninitialised;
    return SimStatus::Ok;
}

SimStatus Simulator::Open(int32_t /*hardwareType*/, int32_t /*param1*/, int32_t /*param2*/,
                          int32_t /*param3*/, int32_t* handle) {
    if (const SimStatus phase = NeedInitialisedNotOpened(); phase != SimStatus::Ok) {
        return phase;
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
    // What a real bus received matters at once only to tools that listen;
    // else it waits for the next call, stamped at its arrival all the same.
    const auto wakeForListeners = [this] {
        if (m_wakeBus && m_exchange.Listening()) {
            m_wakeBus();
        }
    };
    m_bus = MakeLibraryBus(*load.config,
                           BusServices{m_clock, m_log, wakeForListeners, m_makeTransport});
    if (!m_bus->Open(*this)) {
        m_bus.reset();
        return SimStatus::ResourceFailure;
    }
    if (m_tools != nullptr && load.config->toolsServer) {
        if (!m_tools->Start(*load.config, m_exchange)) {
            CloseBus();
            return SimStatus::ResourceFailure;
        }
        m_toolsStarted = true;
    }
    m_config = std::move(*load.config);
    ResetSession();
    *handle = 1;
    m_phase = Phase::Opened;
    return SimStatus::Ok;
}

SimStatus Simulator::Close() {
    if (const SimStatus phase = NeedOpenedOffline(); phase != SimStatus::Ok) {
        return phase;
    }
    CloseBus();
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
    m_trace.Clear();
    m_receiving = false;
    m_fetchCalls = 0;
}

} // namespace zarnsim
