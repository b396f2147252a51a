#include "simulator/slcan/SlcanStamps.h"

#include "simulator/slcan/SlcanLines.h"

namespace zarnsim::slcan {

uint64_t AdapterSpacingNs(uint16_t earlierMs, uint16_t laterMs) {
    const uint32_t ms = (uint32_t{laterMs} + kAdapterStampWrapMs - earlierMs) % kAdapterStampWrapMs;
    return uint64_t{ms} * 1'000'000;
}

void AdapterStamps::StampRead(std::vector<AdapterFrame>& frames, size_t first, uint64_t arrivalNs) {
    if (first >= frames.size()) {
        return;
    }
    // A clock read that went back gives no stamps before the last one.
    const uint64_t arrival = arrivalNs > m_lastNs ? arrivalNs : m_lastNs;
    // From the last frame back, each frame earlier by the adapter's spacing.
    uint64_t stamp = arrival;
    for (size_t i = frames.size(); i-- > first;) {
        AdapterFrame& frame = frames[i];
        frame.arrivalNs = arrivalNs;
        if (i + 1 < frames.size()) {
            const AdapterFrame& next = frames[i + 1];
            if (frame.adapterMs && next.adapterMs) {
                const uint64_t spacing = AdapterSpacingNs(*frame.adapterMs, *next.adapterMs);
                stamp = spacing < stamp ? stamp - spacing : 0;
            }
        }
        frame.stampNs = stamp;
    }
    // Then forward: never before the stamp given last.
    for (size_t i = first; i < frames.size(); ++i) {
        if (frames[i].stampNs < m_lastNs) {
            frames[i].stampNs = m_lastNs;
        }
        m_lastNs = frames[i].stampNs;
    }
}

} // namespace zarnsim::slcan
