#include "simulator/simulated/LogReplay.h"

namespace zarnsim {

namespace {

std::vector<ScriptedFrame> Script(const std::vector<ReplayFrame>& frames) {
    std::vector<ScriptedFrame> script;
    script.reserve(frames.size());
    for (const ReplayFrame& logged : frames) {
        ScriptedFrame scripted{logged.offsetNs, {}};
        static_cast<CanFrame&>(scripted.frame) = logged.frame;
        script.push_back(scripted);
    }
    return script;
}

} // namespace

LogReplay::LogReplay(const std::vector<ReplayFrame>& frames, bool loop, uint64_t spanNs)
    : m_loopSpanNs(loop ? spanNs + kLoopGapNs : 0) {
    m_script.SetFrames(Script(frames)); // not ready before Start
}

} // namespace zarnsim
