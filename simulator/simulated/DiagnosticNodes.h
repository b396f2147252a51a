// The simulated control units as nodes of the simulated bus for a diagnostic
// tester (diagnostics/DiagnosticUnit.h): each unit's frames are a source of
// the bus model, arbitrated and timed like every other node's, and every
// frame the bus carries reaches the units, whoever sent it (a tool over
// socketcand, the interface's own frame). Their fault memories are the ones
// the periodic request's answers read (ControlUnits.h).
//
//   DiagnosticNodes nodes(config, faults);   // the units of config.units
//   nodes.AttachTo(model, t)                 // going online: fresh sessions
//   tool's 7E0 02 3E 00 ends at t1 -> FrameOnBus -> the model's next frame
//   is unit 1's 7E8 02 7E 00 CC.., ready at t1
//   NextTimerNs(): the units' next timer (S3, N_Bs, N_Cr, a reset's silence)
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "simulator/bus/BusFrame.h"
#include "simulator/config/SimConfig.h"
#include "simulator/diagnostics/DiagnosticUnit.h"
#include "simulator/simulated/BusModel.h"

namespace zarnsim {

// One fault memory per configured unit, in the units' order.
std::vector<diag::FaultMemory> MakeFaultMemories(const std::vector<ControlUnit>& units);

class DiagnosticNodes {
  public:
    // `faults` holds one memory per unit of config.units and outlives this.
    DiagnosticNodes(const SimConfig& config, std::vector<diag::FaultMemory>& faults);

    // The units become nodes of the bus, starting afresh at nowNs.
    void AttachTo(BusModel& bus, uint64_t nowNs);
    // A frame the bus carried.
    void FrameOnBus(const TimedFrame& frame);

    // The units' next timer; kNeverNs when none runs.
    uint64_t NextTimerNs() const;
    void AdvanceTo(uint64_t nowNs);

    // Each unit whose ISO-TP transfers ended short since the last call, by
    // reason: "unit 1 (7E0/7E8): 2 ISO-TP transfers ended short: 1 without
    // the tester's flow control within 1 s (N_Bs), 1 at its 11th WAIT in a row".
    std::vector<std::string> TransfersEndedShort();

    const diag::DiagnosticUnit& Unit(size_t index) const { return m_nodes[index]->unit; }

  private:
    // A unit as a source of the bus model.
    class Node : public FrameSource {
      public:
        Node(const diag::UnitSettings& settings, diag::FaultMemory& faults)
            : unit(settings, faults) {}
        uint64_t NextReadyNs() const override { return unit.NextReadyNs(); }
        const BusFrame& NextFrame() const override;
        void FrameSent(uint64_t endNs) override { unit.FrameSent(endNs); }

        diag::DiagnosticUnit unit;

      private:
        mutable BusFrame m_frame; // the unit's next frame as the bus carries it
    };

    std::vector<std::unique_ptr<Node>> m_nodes;
    std::vector<diag::IsoTpCounts> m_said; // the counts said so far, per unit
};

} // namespace zarnsim
