// The simulated bus: advances from the last time it was asked up to a given
// time, letting the sources' frames go one after another. A frame occupies the
// bus for its bit count times the bit time; when several are ready as the bus
// becomes free, the lowest arbitration key wins and the others wait.
//
//   bus at 1 Mbit/s, one source always ready with 8-byte standard frames:
//   AdvanceTo(1 s) delivers 1e9 / 135000 = 7407 frames, each ending 135 us
//   after the previous one, and BusyNs() is 999,945,000.
#pragma once

#include <cstdint>
#include <vector>

#include "simulator/bus/BusFrame.h"
#include "simulator/simulated/FrameSource.h"

namespace zarnsim {

// Receives each frame as its last bit goes by.
class FrameSink {
  public:
    virtual ~FrameSink() = default;
    virtual void FrameOnBus(const TimedFrame& frame) = 0;
    // A time at which the sink has something to do before the bus goes on
    // (a timer whose end may make a source ready): no frame starts at or
    // after it until the sink has done it. kNeverNs: nothing.
    virtual uint64_t HoldAtNs() const { return kNeverNs; }
};

class BusModel {
  public:
    explicit BusModel(uint64_t bitTimeNs) : m_bitTimeNs(bitTimeNs) {}

    // Sources are not owned; each stays registered until removed or cleared.
    void AddSource(FrameSource* source);
    void RemoveSource(FrameSource* source);
    void ClearSources();

    // Starts the bus idle at nowNs; the counters start again at 0.
    void Reset(uint64_t nowNs);

    // Leaves the bus idle up to ns (a gap too long to simulate in full);
    // sources whose frames are overdue then contend at ns.
    void SkipIdleTo(uint64_t ns) { m_freeAtNs = ns > m_freeAtNs ? ns : m_freeAtNs; }

    // Lets every frame go that ends at or before nowNs, and stops before a
    // frame that would start at or after the sink's HoldAtNs().
    void AdvanceTo(uint64_t nowNs, FrameSink& sink);
    // When the next frame would end if nothing else became ready meanwhile;
    // kNeverNs when no source has a frame.
    uint64_t NextEndNs() const;

    uint64_t BitTimeNs() const { return m_bitTimeNs; }
    void SetBitTimeNs(uint64_t bitTimeNs) { m_bitTimeNs = bitTimeNs; }

    // Time the bus was busy and frames carried since Reset.
    uint64_t BusyNs() const { return m_busyNs; }
    uint64_t FramesCarried() const { return m_framesCarried; }
    // Bus time reached so far: the end of the last frame or the last AdvanceTo.
    uint64_t FreeAtNs() const { return m_freeAtNs; }

  private:
    // The next frame to go: who wins, when it starts and ends.
    struct Contest {
        FrameSource* winner = nullptr;
        uint64_t startNs = kNeverNs;
        uint64_t endNs = kNeverNs;
    };
    Contest NextContest() const;

    uint64_t m_bitTimeNs;
    uint64_t m_freeAtNs = 0;
    uint64_t m_busyNs = 0;
    uint64_t m_framesCarried = 0;
    std::vector<FrameSource*> m_sources;
};

} // namespace zarnsim
