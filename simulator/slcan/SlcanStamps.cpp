#include "simulator/slcan/SlcanStamps.h"

namespace zarnsim::slcan {

namespace {

constexpr uint64_t kNsPerSecond = 1'000'000'000;

} // namespace

std::optional<AdapterTime> AdapterTimeOf(uint32_t value, const SlcanStampFormat& format) {
    if (format.countsPerSecond == 0 || (format.wrap != 0 && value >= format.wrap)) {
        return std::nullopt;
    }
    const uint64_t nsPerCount = kNsPerSecond / format.countsPerSecond;
    return AdapterTime{value * nsPerCount, format.wrap * nsPerCount};
}

uint64_t AdapterSpacingNs(const AdapterTime& earlier, const AdapterTime& later) {
    if (earlier.wrapNs != later.wrapNs) {
        return 0;
    }
    if (earlier.wrapNs == 0) {
        return later.ns >= earlier.ns ? later.ns - earlier.ns : 0;
    }
    return (later.ns + earlier.wrapNs - earlier.ns) % earlier.wrapNs;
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
            if (frame.adapterTime && next.adapterTime) {
                const uint64_t spacing = AdapterSpacingNs(*frame.adapterTime, *next.adapterTime);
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
