// Something that offers frames to the simulated bus: a virtual node, the
// replay of a log, the interface's own transmit queue, a control unit's answer.
//
// The bus asks each source when its next frame is ready, lets the ready frame
// with the lowest arbitration key go, and tells that source when it has gone.
#pragma once

#include <cstdint>
#include <limits>

#include "simulator/bus/BusFrame.h"

namespace zarnsim {

constexpr uint64_t kNeverNs = std::numeric_limits<uint64_t>::max();

class FrameSource {
  public:
    virtual ~FrameSource() = default;

    // Time at which the next frame is ready to contend, kNeverNs when none.
    virtual uint64_t NextReadyNs() const = 0;

    // The frame that is ready; valid while NextReadyNs() != kNeverNs.
    virtual const BusFrame& NextFrame() const = 0;

    // The frame from NextFrame() went out and ended at endNs.
    virtual void FrameSent(uint64_t endNs) = 0;
};

} // namespace zarnsim
