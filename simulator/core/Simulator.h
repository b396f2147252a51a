// The simulated interface library behind the 19 exported functions, which it
// implements as the library's call interface (zarnapi/ZarnApiCalls.h): the order
// of calls, the checks of every argument, the virtual bus and the online data
// buffer. Portable; the DLL shell hands in the clock and the configuration.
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
#include <vector>

#include "simulator/core/BusExchange.h"
#include "simulator/core/BusModel.h"
#include "simulator/core/ObservedTable.h"
#include "simulator/core/OnlineBufferWriter.h"
#include "simulator/core/OutsideAccess.h"
#include "simulator/core/PeriodicRequest.h"
#include "simulator/core/RemoteAnswers.h"
#include "simulator/core/RemoteBus.h"
#include "simulator/core/RemoteExchange.h"
#include "simulator/core/RemoteStamps.h"
#include "simulator/core/SimConfig.h"
#include "simulator/core/SimStatus.h"
#include "simulator/core/TraceQueue.h"
#include "simulator/core/TransmitQueue.h"
#include "simulator/core/VirtualNodes.h"
#include "simulator/core/WallClockTie.h"
#include "zarnapi/ZarnApiCalls.h"

namespace zarnsim {

class Simulator : public ZarnApiCalls<SimStatus>, private FrameSink {
  public:
    using Clock = std::function<uint64_t()>; // monotonic nanoseconds
    using ConfigSource = std::function<ConfigLoad()>;

    // A gap between two fetches longer than this is not simulated in full: the
    // bus takes up only its last part.
    static constexpr uint64_t kMaxCatchUpNs = 10'000'000'000ull;

    // `outside`, when given, is started at each Open and stopped at Close and
    // gets the bus's frames with their times on `unixClock` (Unix nanoseconds),
    // tied to `clock` when the library first goes online.
    Simulator(Clock clock, ConfigSource configSource, OutsideAccess* outside = nullptr,
              Clock unixClock = SystemUnixNs);
    ~Simulator() override;
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // The library's functions, one per line of zarnapi/ZarnApiFunctions.inc.
#define ZARN_FUNCTION(ordinal, name, ORDINAL_NAME, parameters, arguments)                          \
    SimStatus name parameters override;
#include "zarnapi/ZarnApiFunctions.inc"
#undef ZARN_FUNCTION

    enum class Phase { Uninitialised, Initialised, Opened, Online };
    // The remote bus joined in place of the simulated one when the
    // configuration names a server (socketcand_remote); without it such an
    // Open fails with ResourceFailure.
    void SetRemoteBus(RemoteBus* remote) {
        m_remote = remote;
    }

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
        uint64_t outsideLost = 0; // frames from outside that found the node's queue full
    };
    Figures GetFigures() const;
    // Brings the bus up to the clock's time without a fetch.
    void AdvanceToNow();

  private:
    // Ok while opened and offline, else why not.
    SimStatus NeedOpenedOffline() const;
    SimStatus NeedInitialisedNotOpened() const;
    void FrameOnBus(const TimedFrame& frame) override;
    // A frame on the bus, shown to the demo and to outside tools, who get it
    // at unixEndNs.
    void FrameCarried(const TimedFrame& frame, uint64_t unixEndNs);
    void BuildBus(uint64_t nowNs);
    void ResetSession();
    void TakeOutsideFrames();
    void StopOutside();

    // The remote bus (SimulatorRemote.cpp).
    bool StartRemote(const SimConfig& config);
    void StopRemote();
    void BuildRemoteBus(uint64_t nowNs);
    void AdvanceRemote(uint64_t nowNs);
    void SendRemote(int32_t count);
    void StopRemoteBus();

    Clock m_clock;
    Clock m_unixClock;
    WallClockTie m_wallTie;
    ConfigSource m_configSource;
    OutsideAccess* m_outside;
    bool m_outsideStarted = false;
    BusExchange m_exchange;
    std::vector<OutsideFrame> m_outsideBatch;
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

    // The bus while online.
    BusModel m_bus{2000};
    std::vector<std::unique_ptr<PeriodicNode>> m_nodes;
    ScriptedSource m_replay;
    TransmitQueue m_transmitQueue;
    // The outside tools' frames, as one more node on the bus.
    TransmitQueue m_outsideQueue{BusExchange::kInboxCapacity, FrameDirection::Received};
    uint64_t m_outsideLost = 0;
    PeriodicRequest m_periodic;
    TraceQueue m_trace;
    bool m_receiving = false;
    uint64_t m_framesSeen = 0;
    uint64_t m_transmitLost = 0;
    uint16_t m_frameCounter = 0;
    uint16_t m_deliveredCounter = 0;
    bool m_newFrameSinceFetch = false;
    TimedFrame m_lastFrame;
    uint32_t m_fetchCalls = 0;

    // The remote bus, when joined: its frames bypass the bus model.
    RemoteBus* m_remote = nullptr;
    bool m_remoteStarted = false;
    RemoteExchange m_remoteExchange;
    RemoteStamps m_remoteStamps;
    RemoteAnswers m_remoteAnswers;
    std::vector<RemoteFrame> m_remoteBatch;

    // The buffer handed out; untouched until it is released.
    OnlineBufferWriter m_buffer;
    bool m_bufferHeld = false;
};

} // namespace zarnsim
