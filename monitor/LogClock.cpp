#include "monitor/LogClock.h"

#include "zarnapi/FrameRecords.h"

namespace {

// The counts from `from` to `to` the shorter way round the 32-bit circle.
int64_t UnitsBetween(uint32_t from, uint32_t to) {
    return static_cast<int32_t>(to - from);
}

} // namespace

void LogClock::Tie(uint32_t newestStamp, uint64_t unixNsNow) {
    m_tied = true;
    m_tieUnixNs = unixNsNow;
    m_newestStamp = newestStamp;
    m_newestUnits = 0;
}

uint64_t LogClock::UnixNsOf(uint32_t timeStamp) {
    const int64_t units = m_newestUnits + UnitsBetween(m_newestStamp, timeStamp);
    if (units > m_newestUnits) {
        m_newestStamp = timeStamp;
        m_newestUnits = units;
    }
    const int64_t offsetNs = units * static_cast<int64_t>(kNsPerTimeStampUnit);
    if (offsetNs < 0 && static_cast<uint64_t>(-offsetNs) > m_tieUnixNs)
        return 0;
    return m_tieUnixNs + static_cast<uint64_t>(offsetNs);
}

uint32_t LogClock::Later(uint32_t a, uint32_t b) {
    return UnitsBetween(a, b) > 0 ? b : a;
}
