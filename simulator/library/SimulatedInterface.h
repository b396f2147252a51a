// The simulated interface device as the library's callers see it: the
// library's calls (Simulator.h) under one lock, and from Go Online to Go
// Offline a thread of its own that keeps the bus going on the interface's
// clock, as a device does whether or not the program calls it: frames end on
// the bus and reach the tools as they end, a tool's frame goes onto the bus
// at once, the periodic request goes out every period. The thread sleeps until
// the bus's next event that anyone outside would see (Simulator::NextEventNs;
// BusWaiter.h), and at most kIdleWakeNs, so that the bus never falls behind
// by more than that; events within kCoalesceNs of each other are taken in one
// wake. The lock is held only to bring the bus up to now or to run one call,
// so the demo's calls never wait for the network or for a tool.
//
//   SimulatedInterface device(clock, config, &server, log,
//                             std::make_unique<ConditionWaiter>(clock));
//   device.GoOnline() -> Ok; the bus thread runs
//   ... 2 s without a call: the server's clients got every frame as it ended
//   device.GoOffline(0) -> Ok; the thread has ended
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "simulator/library/BusWaiter.h"
#include "simulator/library/Simulator.h"
#include "simulator/platform/LibraryThread.h"

namespace zarnsim {

class SimulatedInterface : public ZarnApiCalls<SimStatus> {
  public:
    static constexpr uint64_t kCoalesceNs = 1'000'000;
    static constexpr uint64_t kIdleWakeNs = 1'000'000'000;

    SimulatedInterface(Simulator::Clock clock, Simulator::ConfigSource configSource,
                       ToolsAccess* tools, Simulator::Log log, std::unique_ptr<BusWaiter> waiter,
                       Simulator::Clock unixClock = SystemUnixNs);
    ~SimulatedInterface() override;
    SimulatedInterface(const SimulatedInterface&) = delete;
    SimulatedInterface& operator=(const SimulatedInterface&) = delete;

#define ZARN_FUNCTION(ordinal, name, ORDINAL_NAME, parameters, arguments)                          \
    SimStatus name parameters override;
#include "zarnapi/ZarnApiFunctions.inc"
#undef ZARN_FUNCTION

    Simulator::Figures GetFigures() const;
    bool BusThreadRunning() const {
        return m_running.load();
    }
    // Runs `call` holding the one lock and the tools' hand-over's locks: a
    // test seam (a thread that dies holding them, as one that the process's
    // end stopped in a call or a hand-over would).
    void RunLocked(const std::function<void()>& call);
    // What the real buses opened from now on run on (Simulator::UseLinkTransport).
    void UseLinkTransport(net::TransportMaker make) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_sim.UseLinkTransport(std::move(make));
    }

  private:
    // Runs a call under the lock, then starts or stops the bus's thread as
    // the phase says.
    template <typename Call> SimStatus Locked(Call call);
    void FollowPhase();
    void RunBus();

    Simulator::Clock m_clock;
    std::unique_ptr<BusWaiter> m_waiter;
    mutable std::mutex m_lock; // the one lock between the bus's thread and the calls
    Simulator m_sim;

    std::mutex m_threadLock; // starting and stopping the thread
    net::LibraryThread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
};

} // namespace zarnsim
