// The simulated interface library behind the 19 exported functions, which it
// implements as the library's call interface (zarnapi/ZarnApiCalls.h): the order
// of calls, the checks of every argument, the observed rows, the trace and the
// online data buffer. The bus itself is of the kind the configuration picks at
// Open (BusFactory.h). Portable; the DLL shell hands in the clock and the
// configuration.
//
//   Simulator sim(clock, config);
//   sim.Init("ZARN32.DLL")            -> Ok
//   sim.GetOnlineData(&buf, &count)   -> NotOnline (nothing changes)
//   ... Open, SetBusTiming(3, 0x49C0), AddObservedFrame(0, &index, 0x4021, 0, 0, 0),
//   GoOnline -> Ok; 100 ms later GetOnlineData -> Ok, a buffer with the last
//   frame, row 0's latest 0x10A frame; ReleaseOnlineData -> Ok, again -> NoBufferHeld.
// A refused call returns a nonzero SimStatus and changes nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "simulator/bus/LibraryBus.h"
#include "simulator/bus/ToolsAccess.h"
#include "simulator/bus/ToolsExchange.h"
#include "simulator/config/SimConfig.h"
#include "simulator/library/ObservedTable.h"
#include "simulator/library/OnlineBufferWriter.h"
#include "simulator/library/SimStatus.h"
#include "simulator/library/TraceQueue.h"
#include "simulator/library/WallClockTie.h"
#include "zarnapi/ZarnApiCalls.h"

namespace zarnsim {

class Simulator : public ZarnApiCalls<SimStatus>, private BusSink {
  public:
    using Clock = std::function<uint64_t()>; // monotonic nanoseconds
    using ConfigSource = std::function<ConfigLoad()>;
    using Log = std::function<void(const std::string&)>;

    // `tools`, when given, is started at each Open whose configuration asks
    // for it and stopped at Close, and gets the bus's frames with their times
    // on `unixClock` (Unix nanoseconds), tied to `clock` when the library
    // first goes online. `log` takes what the bus has to say (a joined
    // server's faults). `wakeBus`, when given, is called (from any thread,
    // never blocking) when something came in that the bus should take now: a
    // tool's frame, a frame from a joined server (SimulatedInterface.h).
    Simulator(Clock clock, ConfigSource configSource, ToolsAccess* tools = nullptr, Log log = {},
              Clock unixClock = SystemUnixNs, std::function<void()> wakeBus = {});
    ~Simulator() override;
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // The library's functions, one per line of zarnapi/ZarnApiFunctions.inc.
#define ZARN_FUNCTION(ordinal, name, ORDINAL_NAME, parameters, arguments)                          \
    SimStatus name parameters override;
#include "zarnapi/ZarnApiFunctions.inc"
#undef ZARN_FUNCTION

    enum class Phase { Uninitialised, Initialised, Opened, Online };
    Phase CurrentPhase() const {
        return m_phase;
    }

    // What tests and the benchmark look at.
    struct Figures {
        bool receiving = false;    // online at a rate within 2 % of the bus's
        uint64_t framesSeen = 0;   // since going online
        uint64_t busBusyNs = 0;    // since going online
        uint64_t traceDropped = 0; // trace frames that did not fit the queue
        uint64_t transmitLost = 0; // own frames that could not go on the bus
        uint16_t frameCounter = 0;
        uint64_t outsideLost = 0; // frames from outside that could not go on the bus
    };
    Figures GetFigures() const;
    // Runs `call` holding the tools' hand-over's locks (a test seam).
    void RunWithHandOversLocked(const std::function<void()>& call) {
        m_exchange.RunLocked(call);
    }
    // What the real buses opened from now on run on (a benchmark's
    // pseudo-terminal); the system's when empty.
    void UseLinkTransport(net::TransportMaker make) {
        m_makeTransport = std::move(make);
    }
    // Brings the bus up to the clock's time without a fetch.
    void AdvanceToNow();
    // When the bus next has something to do that someone outside the
    // library would see, on the clock: any event while tools listen, else
    // only what the bus sends out by itself; LibraryBus::kNoEventNs when
    // nothing (or not online).
    uint64_t NextEventNs() const;

  private:
    // Ok while opened and offline, else why not.
    SimStatus NeedOpenedOffline() const;
    SimStatus NeedInitialisedNotOpened() const;
    void FrameCarried(const TimedFrame& frame) override;
    void SequenceDone(const std::vector<TimedFrame>& frames) override;
    void TakeToolFrames(uint64_t nowNs);
    void SayTraceDropped();
    void SayOfflineEdge(const OfflineEdge& edge);
    void ResetSession();
    void CloseBus();

    Clock m_clock;
    Clock m_unixClock;
    Log m_log;
    std::function<void()> m_wakeBus;
    net::TransportMaker m_makeTransport;
    WallClockTie m_wallTie;
    ConfigSource m_configSource;
    ToolsAccess* m_tools;
    bool m_toolsStarted = false;
    ToolsExchange m_exchange;
    std::vector<OutsideFrame> m_toolBatch;
    Phase m_phase = Phase::Uninitialised;
    SimConfig m_config;

    // Settings downloaded while opened.
    bool m_haveBusTiming = false;
    uint32_t m_bitTimingWord = 0;
    int32_t m_busMode = 3;
    bool m_haveTransmitFrame = false;
    BusFrame m_transmitFrame;
    ObservedTable m_observed;
    bool m_requestDefined = false;
    bool m_requestDataDefined = false;
    RequestDefinition m_request;

    // The bus, from Open to Close, and what the interface makes of it.
    std::unique_ptr<LibraryBus> m_bus;
    BusFigures m_closedBusFigures; // the losses of buses closed before
    TraceQueue m_trace;
    uint64_t m_traceDroppedSaid = 0;
    bool m_receiving = false;
    uint64_t m_framesSeen = 0;
    uint64_t m_transmitLost = 0;
    uint16_t m_frameCounter = 0;
    uint16_t m_deliveredCounter = 0;
    bool m_newFrameSinceFetch = false;
    TimedFrame m_lastFrame;
    uint32_t m_fetchCalls = 0;

    // The buffer handed out; untouched until it is released.
    OnlineBufferWriter m_buffer;
    bool m_bufferHeld = false;
};

} // namespace zarnsim
