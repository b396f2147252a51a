// The simulated control units that answer the periodic fault-code request:
// 1, 2 and 3 ms after the request ends on the bus, each unit answers on its
// own identifier with one frame per stored fault code (81 HH LL 00 2F, with
// the request's service first) and a closing frame (81 00 00 00 FF). The
// codes are those still stored when the request ended: a tester may clear
// them (diagnostics/FaultMemory.h).
//
//   units 0x541 {0x0301, 0x0420}, 0x542 {0xC073}, 0x543 {}
//     -> SequenceLength() == 1 + 3 + 2 + 1 = 7 frames, the request included
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "simulator/bus/PeriodicRequest.h"
#include "simulator/config/SimConfig.h"
#include "simulator/diagnostics/FaultMemory.h"
#include "simulator/simulated/BusModel.h"
#include "simulator/simulated/ScriptedSource.h"

namespace zarnsim {

class ControlUnits {
  public:
    // At most kMaxControlUnits; the rest are left out. `faults` holds the
    // units' fault memories in the same order and outlives this.
    ControlUnits(const std::vector<ControlUnit>& units,
                 const std::vector<diag::FaultMemory>& faults);

    // Registers the units' answers with the bus.
    void AttachTo(BusModel& bus);
    // The answers to the request as defined.
    void Define(const RequestDefinition& definition);
    // The request ended at endNs: the units answer with the codes stored now.
    void AnswerRequest(uint64_t endNs);
    // Answers under way are dropped (offline).
    void Stop();

    // Frames of a complete cycle with the codes stored now, the request included.
    size_t SequenceLength() const;

  private:
    std::vector<ControlUnit> m_units;
    const std::vector<diag::FaultMemory>& m_faults;
    uint8_t m_service = 0; // the request's, first in every answer
    std::array<ScriptedSource, kMaxControlUnits> m_responders;
};

} // namespace zarnsim
