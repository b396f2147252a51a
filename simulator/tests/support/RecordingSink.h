// What a bus carried, kept for a test to look through: each frame and each
// periodic-request cycle, under a lock (a bus's frames may come from its
// link's thread through the test's AdvanceTo calls on another).
#pragma once

#include <mutex>
#include <vector>

#include "simulator/bus/LibraryBus.h"

namespace zarnsim::test {

class RecordingSink : public BusSink {
  public:
    void FrameCarried(const TimedFrame& frame) override {
        std::lock_guard<std::mutex> hold(m_lock);
        m_frames.push_back(frame);
    }
    void SequenceDone(const std::vector<TimedFrame>& frames) override {
        std::lock_guard<std::mutex> hold(m_lock);
        m_sequences.push_back(frames);
    }
    std::vector<TimedFrame> Frames() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_frames;
    }
    std::vector<std::vector<TimedFrame>> Sequences() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_sequences;
    }

  private:
    std::mutex m_lock;
    std::vector<TimedFrame> m_frames;
    std::vector<std::vector<TimedFrame>> m_sequences;
};

} // namespace zarnsim::test
