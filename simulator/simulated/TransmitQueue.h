// The interface's own frames waiting for the bus, in the order they were
// handed over; bounded, and what does not fit is refused.
//
//   Push(frame, t) -> true; NextReadyNs() == t until the bus has sent it
//   Push into a full queue -> false
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "simulator/simulated/FrameSource.h"

namespace zarnsim {

class TransmitQueue : public FrameSource {
  public:
    static constexpr size_t kCapacity = 64;
    // The frames go out marked with `direction` (the interface's own: Tx).
    explicit TransmitQueue(size_t capacity = kCapacity,
                           FrameDirection direction = FrameDirection::Transmitted)
        : m_capacity(capacity), m_direction(direction) {}

    bool Push(const BusFrame& frame, uint64_t readyNs);
    void Clear() { m_pending.clear(); }
    size_t Size() const { return m_pending.size(); }

    uint64_t NextReadyNs() const override;
    const BusFrame& NextFrame() const override { return m_pending.front().frame; }
    void FrameSent(uint64_t endNs) override;

  private:
    struct Pending {
        BusFrame frame;
        uint64_t readyNs;
    };
    size_t m_capacity;
    FrameDirection m_direction;
    std::deque<Pending> m_pending;
};

} // namespace zarnsim
