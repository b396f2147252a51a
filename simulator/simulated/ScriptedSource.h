// A source that sends a fixed list of frames, each no earlier than its offset
// from the start and in list order: the replay of a log (optionally looped) and
// a control unit's answer to a request.
//
//   frames at offsets 0, 5 ms, 5 ms; Start(t): ready at t, t + 5 ms, then the
//   third as soon as the second has gone. Looped with span 20 ms: the fourth
//   frame sent is the first again, ready at t + 20 ms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "simulator/simulated/FrameSource.h"

namespace zarnsim {

struct ScriptedFrame {
    uint64_t offsetNs = 0;
    BusFrame frame;
};

class ScriptedSource : public FrameSource {
  public:
    ScriptedSource() = default;
    explicit ScriptedSource(std::vector<ScriptedFrame> frames) : m_frames(std::move(frames)) {}

    void SetFrames(std::vector<ScriptedFrame> frames);

    // loopSpanNs 0: play once. Otherwise play again every loopSpanNs.
    void Start(uint64_t startNs, uint64_t loopSpanNs);
    void Stop();

    uint64_t NextReadyNs() const override;
    const BusFrame& NextFrame() const override { return m_frames[m_next].frame; }
    void FrameSent(uint64_t endNs) override;

    bool Finished() const { return m_next >= m_frames.size(); }
    size_t SentCount() const { return m_sent; }

  private:
    std::vector<ScriptedFrame> m_frames;
    size_t m_next = 0;
    size_t m_sent = 0;
    uint64_t m_startNs = 0;
    uint64_t m_loopSpanNs = 0;
};

} // namespace zarnsim
