// The interface's periodic, functionally addressed fault-code request: the
// request frame and when each cycle is due. Which bus carries it and how its
// answers are gathered is the bus's business (RequestSequence.h).
//
//   Define({0x101, target FE, response A9, service 81, data 00 00 00 12})
//     -> Frame(): 0x101, FE A9 81 00 00 00 12, Tx
//   SwitchOn(t, 2 s): NextDueNs() == t; Sent(t + 0.3 ms) -> due at t + 2 s
//   Suspend(): never due (offline); Resume(u): due at u, if switched on
#pragma once

#include <array>
#include <cstdint>

#include "simulator/bus/BusFrame.h"

namespace zarnsim {

struct RequestDefinition {
    uint32_t requestId = 0;
    uint8_t target = 0;
    uint8_t responseService = 0;
    uint8_t service = 0;
    std::array<uint8_t, 4> data{};
};

class PeriodicRequest {
  public:
    static constexpr uint64_t kNever = ~0ull;

    PeriodicRequest();

    void Define(const RequestDefinition& definition);
    // Switches on: first cycle at nowNs, then every periodNs. Off: no further
    // cycle.
    void SwitchOn(uint64_t nowNs, uint64_t periodNs);
    void SwitchOff() { m_on = false; }
    // Going offline stops the cycles; going online starts them again at once.
    void Suspend() { m_active = false; }
    void Resume(uint64_t nowNs);

    uint64_t NextDueNs() const { return m_on && m_active ? m_nextCycleNs : kNever; }
    const BusFrame& Frame() const { return m_frame; }
    // The cycle's request ended on the bus at endNs: the next is one period
    // after the last due time, or after endNs when the bus kept it waiting
    // that long (missed cycles are skipped, as a node kept waiting does).
    void Sent(uint64_t endNs);

  private:
    BusFrame m_frame;
    bool m_on = false;
    bool m_active = false;
    uint64_t m_periodNs = 1;
    uint64_t m_nextCycleNs = 0;
};

} // namespace zarnsim
