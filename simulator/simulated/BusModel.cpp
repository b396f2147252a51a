/*
 * Simulates the timing of the bus. Each registered FrameSource says when its next frame is ready.
 * NextContest picks the frame that would go next, with its start and end, and AdvanceTo hands
 * frames to the sink one at a time while they end by the time asked. m_freeAtNs moves to each
 * frame's end, so the next contest starts no earlier.
 */
#include "simulator/simulated/BusModel.h"

#include <algorithm>

#include "simulator/simulated/FrameBits.h"

namespace zarnsim {

void BusModel::AddSource(FrameSource* source) {
    // A null source is ignored, and a source is kept only once so it cannot contend twice.
    if (source != nullptr &&
        std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end()) {
        m_sources.push_back(source);
    }
}

void BusModel::RemoveSource(FrameSource* source) {
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

void BusModel::ClearSources() {
    m_sources.clear();
}

// Leaves the sources registered.
void BusModel::Reset(uint64_t nowNs) {
    m_freeAtNs = nowNs;
    m_busyNs = 0;
    m_framesCarried = 0;
}

BusModel::Contest BusModel::NextContest() const {
    uint64_t earliest = kNeverNs;
    for (const FrameSource* source : m_sources) {
        earliest = std::min(earliest, source->NextReadyNs());
    }
    // No source has a frame: the Contest keeps a null winner and kNeverNs times.
    if (earliest == kNeverNs) {
        return {};
    }
    // Arbitration happens when the bus is free and someone is ready; every
    // source ready by then takes part.
    Contest contest;
    // For example, with the bus free at 100 us and a source ready at 40 us, the contest starts at
    // 100 us; with that source ready at 150 us, it starts at 150 us.
    contest.startNs = std::max(m_freeAtNs, earliest);
    uint32_t winnerKey = 0;
    for (FrameSource* source : m_sources) {
        if (source->NextReadyNs() > contest.startNs) {
            continue;
        }
        const uint32_t key = ArbitrationKey(source->NextFrame());
        // The strict less-than means that on equal keys the source registered first wins.
        if (contest.winner == nullptr || key < winnerKey) {
            contest.winner = source;
            winnerKey = key;
        }
    }
    const BusFrame& frame = contest.winner->NextFrame();
    // With a 1000 ns bit time, a 135-bit frame ends 135 us after its start.
    contest.endNs = contest.startNs + m_bitTimeNs * FrameBitCount(frame.format, frame.length);
    return contest;
}

uint64_t BusModel::NextEndNs() const {
    return NextContest().endNs;
}

void BusModel::AdvanceTo(uint64_t nowNs, FrameSink& sink) {
    for (;;) {
        const Contest contest = NextContest();
        // Stops when no source is ready, when the next frame starts after nowNs, or when the sink
        // holds at or before its start.
        if (contest.winner == nullptr || contest.startNs > nowNs ||
            contest.startNs >= sink.HoldAtNs()) {
            break;
        }
        FrameSource* winner = contest.winner;
        const BusFrame& frame = winner->NextFrame();
        const uint64_t startNs = contest.startNs;
        const uint64_t endNs = contest.endNs;
        if (endNs > nowNs) {
            // Still on the wire: it goes out at a later call, with the same
            // contenders, since only sources ready by startNs take part.
            break;
        }
        // The frame reference comes from the winner, so the sink gets it before FrameSent moves
        // the winner on.
        sink.FrameOnBus(TimedFrame{frame, endNs});
        m_busyNs += endNs - startNs;
        ++m_framesCarried;
        m_freeAtNs = endNs;
        winner->FrameSent(endNs);
    }
}

} // namespace zarnsim
