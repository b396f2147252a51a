// The simulated bus: the bus model with its virtual nodes or a replayed log,
// the interface's transmit queue, the outside tools as one more node, the
// periodic request with the simulated control units that answer it, and the
// same units answering a diagnostic tester (DiagnosticNodes.h). Frames
// take their time on the wire at the bus's rate and win arbitration by their
// identifiers (BusModel.h).
//
//   SimulatedBus bus(config /* defaults: virtual nodes at 500 kbit/s */);
//   bus.Open(sink); bus.GoOnline(t, {500000, true});
//   bus.AdvanceTo(t + 100 ms) -> about 24 frames of the virtual nodes to the sink
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "simulator/bus/LibraryBus.h"
#include "simulator/bus/RequestSequence.h"
#include "simulator/config/SimConfig.h"
#include "simulator/simulated/BusModel.h"
#include "simulator/simulated/ControlUnits.h"
#include "simulator/simulated/DiagnosticNodes.h"
#include "simulator/simulated/LogReplay.h"
#include "simulator/simulated/TransmitQueue.h"
#include "simulator/simulated/VirtualNodes.h"

namespace zarnsim {

// The simulated units' frames are answers by their role; a cycle is complete
// with sequenceLength frames, once every unit has answered.
AnswerRule SimulatedAnswers(size_t sequenceLength);

class SimulatedBus : public LibraryBus, private FrameSink {
  public:
    // A stretch of bus time longer than this is not simulated in full when
    // the bus is brought up to a time far ahead (the library was not asked
    // for that long): the bus takes up only its last part.
    static constexpr uint64_t kMaxCatchUpNs = 10'000'000'000ull;

    explicit SimulatedBus(const SimConfig& config);

    bool Open(BusSink& sink) override;
    void Close() override {}
    void GoOnline(uint64_t nowNs, const OnlineRate& rate) override;
    OfflineEdge GoOffline(uint64_t nowNs) override;
    void AdvanceTo(uint64_t nowNs) override;
    uint64_t NextEventNs() const override;
    // Nothing of the simulated bus leaves the library but through its tools.
    uint64_t NextSendNs() const override { return kNoEventNs; }
    bool SendOwn(const BusFrame& frame, uint64_t nowNs) override;
    void SendToolFrame(const OutsideFrame& frame, uint64_t nowNs) override;
    void SwitchPeriodicRequest(const RequestDefinition* request, uint64_t periodNs,
                               uint64_t nowNs) override;
    BusFigures Figures() const override;

    // The units as a diagnostic tester meets them.
    const DiagnosticNodes& Diagnostics() const { return m_diagnostics; }

  private:
    // The periodic request as a node of the bus.
    class RequestNode : public FrameSource {
      public:
        RequestNode(PeriodicRequest& request, ControlUnits& units)
            : m_request(request), m_units(units) {}
        uint64_t NextReadyNs() const override { return m_request.NextDueNs(); }
        const BusFrame& NextFrame() const override { return m_request.Frame(); }
        void FrameSent(uint64_t endNs) override;

      private:
        PeriodicRequest& m_request;
        ControlUnits& m_units;
    };

    void FrameOnBus(const TimedFrame& frame) override;
    uint64_t HoldAtNs() const override;

    const double m_busRate;
    BusSink* m_sink = nullptr;
    BusModel m_model{2000};
    std::vector<std::unique_ptr<PeriodicNode>> m_nodes; // the virtual nodes, when on
    std::optional<LogReplay> m_replay;                  // in their place, when configured
    TransmitQueue m_transmitQueue;
    // The outside tools' frames, as one more node on the bus.
    TransmitQueue m_toolsQueue{ToolsExchange::kInboxCapacity, FrameDirection::Received};
    uint64_t m_ownFramesLost = 0;
    uint64_t m_toolFramesLost = 0;
    uint64_t m_cyclesCut = 0;
    PeriodicRequest m_request;
    // The units' fault codes, shared by their answers to the periodic request
    // and to a tester: cleared by a tester, gone for both until Close.
    std::vector<diag::FaultMemory> m_faults;
    ControlUnits m_units;
    DiagnosticNodes m_diagnostics;
    RequestNode m_requestNode{m_request, m_units};
    RequestSequence m_sequence;
    bool m_receiving = false;
};

} // namespace zarnsim
