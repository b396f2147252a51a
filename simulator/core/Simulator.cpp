/*
 * Builds the simulator and runs its lifecycle: Init, Open, Close and Deinit move a phase forward
 * and back. Open and Close both end in ResetSession, which puts every per-session part back to its
 * start from m_config. Open starts the remote bus and then the outside access, and keeps the
 * configuration only once both have started.
 */
#include "simulator/core/Simulator.h"

#include <utility>

// Construction and the lifecycle: Init, Open, Close, Deinit.
namespace zarnsim {

Simulator::Simulator(Clock clock, ConfigSource configSource, OutsideAccess* outside,
                     Clock unixClock)
    : m_clock(std::move(clock)), m_unixClock(std::move(unixClock)),
      m_configSource(std::move(configSource)), m_outside(outside) {
    // Both the simulated cycles and the remote ones end up in the same buffered trace.
    m_periodic.SetSequenceDone(
        [this](const std::vector<TimedFrame>& frames) { m_trace.PushSequence(frames); });
    m_remoteAnswers.SetSequenceDone(
        [this](const std::vector<TimedFrame>& frames) { m_trace.PushSequence(frames); });
}

Simulator::~Simulator() {
    StopOutside();
    StopRemote();
}

void Simulator::StopOutside() {
    if (m_outsideStarted) {
        m_outside->Stop();
        m_outsideStarted = false;
    }
    // The exchange is marked stopped even when the outside access never started.
    m_exchange.SetBusRunning(false);
}

// ---- Lifecycle -------------------------------------------------------------

SimStatus Simulator::Init(const char* libraryName) {
    // The phase is checked before the name, so a second Init with null still reports
    // AlreadyInitialised.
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
    // Without a configuration source the defaults are used.
    ConfigLoad load = m_configSource ? m_configSource() : ConfigLoad{SimConfig{}, {}};
    if (!load.config) {
        return SimStatus::ConfigError;
    }
    if (load.config->openStatus != 0) {
        // A non-zero openStatus is returned as the status itself, before anything is started.
        return static_cast<SimStatus>(load.config->openStatus);
    }
    if (load.config->remote && !StartRemote(*load.config)) {
        return SimStatus::ResourceFailure;
    }
    if (m_outside != nullptr && load.config->socketcand) {
        if (!m_outside->Start(*load.config, m_exchange)) {
            // The remote bus started just above is stopped again, so a failed Open leaves nothing
            // running.
            StopRemote();
            return SimStatus::ResourceFailure;
        }
        m_outsideStarted = true;
    }
    // The configuration must be in m_config before ResetSession, which reads it.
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
    StopOutside();
    StopRemote();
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
    // Switching off and suspending drops any cycle under way. SetUnits then clears the answer
    // scripts, which is why the request counts as undefined again.
    m_periodic.Suspend();
    // On a remote bus the units are real ones: nothing answers in their place.
    m_periodic.SetUnits(m_config.remote ? std::vector<ControlUnit>{} : m_config.units);
    std::vector<uint32_t> unitIds;
    // The remote answers keep the configured unit identifiers even on a remote bus, where the
    // simulated responders get none.
    for (const ControlUnit& unit : m_config.units) {
        unitIds.push_back(unit.responseId);
    }
    m_remoteAnswers.SetUnitIds(std::move(unitIds));
    m_remoteAnswers.Clear();
    m_remoteStamps.Reset();
    m_bus.ClearSources();
    m_nodes.clear();
    for (size_t i = 0; i < kVirtualMessageCount; ++i) {
        // The virtual nodes are rebuilt with the configured seed on every reset.
        m_nodes.push_back(std::make_unique<PeriodicNode>(kVirtualMessages[i], m_config.seed));
    }
    m_replay.SetFrames(m_config.replayFrames);
    m_trace.Clear();
    m_transmitQueue.Clear();
    m_outsideQueue.Clear();
    m_receiving = false;
    m_fetchCalls = 0;
}

} // namespace zarnsim
