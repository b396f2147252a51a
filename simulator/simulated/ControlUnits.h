// The simulated control units that answer the periodic fault-code request:
// 1, 2 and 3 ms after the request ends on the bus, each unit answers on its
// own identifier with one frame per stored fault code (81 HH LL 00 2F, with
// the request's service first) and a closing frame (81 00 00 00 FF).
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
#include "simulator/simulated/BusModel.h"
#include "simulator/simulated/ScriptedSource.h"

namespace zarnsim {

class ControlUnits {
  public:
    // At most kMaxControlUnits; the rest are left out.
    explicit ControlUnits(const std::vector<ControlUnit>& units);

    // Registers the units' answers with the bus.
    void AttachTo(BusModel& bus);
    // The answers to the request as defined.
    void Define(const RequestDefinition& definition);
    // The request ended at endNs: the units answer.
    void AnswerRequest(uint64_t endNs);
    // Answers under way are dropped (offline).
    void Stop();

    // Frames of a complete cycle, the request included.
    size_t SequenceLength() const;

  private:
    std::vector<ControlUnit> m_units;
    std::array<ScriptedSource, kMaxControlUnits> m_responders;
};

} // namespace zarnsim
