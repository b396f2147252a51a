// A candump log (config/ReplayLogLoader.h) replayed on the simulated bus in
// place of the virtual nodes: each frame no earlier than its offset from the
// start, in log order; looped, the log starts again kLoopGapNs after its
// last frame.
//
//   frames at 0, 5 ms; Start(t): ready at t, then t + 5 ms
//   looped, span 5 ms: the third frame sent is the first again, ready at t + 15 ms
#pragma once

#include <cstdint>
#include <vector>

#include "simulator/config/SimConfig.h"
#include "simulator/simulated/ScriptedSource.h"

namespace zarnsim {

class LogReplay : public FrameSource {
  public:
    static constexpr uint64_t kLoopGapNs = 10'000'000;

    LogReplay(const std::vector<ReplayFrame>& frames, bool loop, uint64_t spanNs);

    void Start(uint64_t nowNs) { m_script.Start(nowNs, m_loopSpanNs); }

    uint64_t NextReadyNs() const override { return m_script.NextReadyNs(); }
    const BusFrame& NextFrame() const override { return m_script.NextFrame(); }
    void FrameSent(uint64_t endNs) override { m_script.FrameSent(endNs); }

  private:
    ScriptedSource m_script;
    uint64_t m_loopSpanNs;
};

} // namespace zarnsim
