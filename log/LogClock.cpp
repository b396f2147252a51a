#include "log/LogClock.h"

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
    m_tieStamp = newestStamp;
    m_newestUnits = 0;
    m_newestFetchUnixNs = unixNsNow;
}

uint64_t LogClock::UnixNsOf(uint32_t timeStamp, uint64_t unixNsNow) {
    // Where the count stands now, as far as the PC can tell: the newest stamp
    // plus the PC's time since its fetch (none when the PC's clock was set
    // back). The stamp is the count nearest to it.
    const uint64_t sinceNewestNs =
        unixNsNow > m_newestFetchUnixNs ? unixNsNow - m_newestFetchUnixNs : 0;
    const int64_t nowUnits =
        m_newestUnits + static_cast<int64_t>(sinceNewestNs / kNsPerTimeStampUnit);
    const uint32_t nowStamp = m_tieStamp + static_cast<uint32_t>(nowUnits);
    const int64_t units = nowUnits + UnitsBetween(nowStamp, timeStamp);
    if (units > m_newestUnits) {
        m_newestUnits = units;
        m_newestFetchUnixNs = unixNsNow;
    }
    const int64_t offsetNs = units * static_cast<int64_t>(kNsPerTimeStampUnit);
    if (offsetNs < 0 && static_cast<uint64_t>(-offsetNs) > m_tieUnixNs)
        return 0;
    return m_tieUnixNs + static_cast<uint64_t>(offsetNs);
}

uint32_t LogClock::Later(uint32_t a, uint32_t b) {
    return UnitsBetween(a, b) > 0 ? b : a;
}
