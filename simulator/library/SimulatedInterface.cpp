#include "simulator/library/SimulatedInterface.h"

#include <algorithm>
#include <utility>

namespace zarnsim {

SimulatedInterface::SimulatedInterface(Simulator::Clock clock, Simulator::ConfigSource configSource,
                                       ToolsAccess* tools, Simulator::Log log,
                                       std::unique_ptr<BusWaiter> waiter,
                                       Simulator::Clock unixClock)
    : m_clock(clock), m_waiter(std::move(waiter)),
      m_sim(clock, std::move(configSource), tools, std::move(log), std::move(unixClock),
            [this] { m_waiter->Wake(); }) {}

SimulatedInterface::~SimulatedInterface() {
    // Destroyed at the library's unload only once its threads have ended:
    // nothing to wait for then, and no lock is taken.
    if (m_running) {
        std::lock_guard<std::mutex> hold(m_threadLock);
        m_stop = true;
        m_waiter->Wake();
        m_thread.Join();
        m_running = false;
    }
}

template <typename Call> SimStatus SimulatedInterface::Locked(Call call) {
    SimStatus status;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        status = call();
    }
    FollowPhase();
    return status;
}

// ZARNDLL_Init(libraryName) runs m_sim.Init(libraryName) under the lock, and so
// on for every line of zarnapi/ZarnApiFunctions.inc.
#define ZARN_FUNCTION(ordinal, name, ORDINAL_NAME, parameters, arguments)                          \
    SimStatus SimulatedInterface::name parameters {                                                \
        return Locked([&] { return m_sim.name arguments; });                                       \
    }
#include "zarnapi/ZarnApiFunctions.inc"
#undef ZARN_FUNCTION

Simulator::Figures SimulatedInterface::GetFigures() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_sim.GetFigures();
}

void SimulatedInterface::RunLocked(const std::function<void()>& call) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_sim.RunWithHandOversLocked(call);
}

void SimulatedInterface::FollowPhase() {
    std::lock_guard<std::mutex> hold(m_threadLock);
    bool online = false;
    {
        std::lock_guard<std::mutex> phase(m_lock);
        online = m_sim.CurrentPhase() == Simulator::Phase::Online;
    }
    if (online == m_running) {
        return;
    }
    if (online) {
        m_stop = false;
        m_waiter->Online(true);
        m_running = m_thread.Start([this] { RunBus(); });
        if (!m_running) {
            m_waiter->Online(false); // the bus moves in the calls alone
        }
        return;
    }
    // Outside m_lock: the thread may be waiting for it.
    m_stop = true;
    m_waiter->Wake();
    m_thread.Join();
    m_waiter->Online(false);
    m_running = false;
}

void SimulatedInterface::RunBus() {
    while (!m_stop) {
        uint64_t nextNs = LibraryBus::kNoEventNs;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_sim.AdvanceToNow();
            nextNs = m_sim.NextEventNs();
        }
        // Events within kCoalesceNs of each other are taken in one wake: at a
        // full bus a wake a frame would cost more than the frames.
        const uint64_t nowNs = m_clock();
        nextNs = std::max(nextNs, nowNs + kCoalesceNs);
        nextNs = std::min(nextNs, nowNs + kIdleWakeNs);
        m_waiter->WaitUntil(nextNs);
    }
}

} // namespace zarnsim
