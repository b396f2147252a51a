#include "simulator/joined/ServerStamps.h"

namespace zarnsim {

namespace {

// a - b for offsets that wrap modulo 2^64, as a signed difference.
int64_t Difference(uint64_t a, uint64_t b) {
    return static_cast<int64_t>(a - b);
}

} // namespace

void ServerStamps::NewOffset(uint64_t offsetNs, uint64_t receivedNs) {
    m_offsetNs = offsetNs;
    m_periodStartNs = receivedNs;
    m_periodSeen = false;
}

// Moves the offset by at most kSlewNs a period toward the least delay of the
// period that just ended: the fastest frame is the best measure of the two
// clocks, and a small move each second shows as no step.
void ServerStamps::FollowDrift(uint64_t frameOffsetNs, uint64_t receivedNs) {
    if (!m_periodSeen || Difference(frameOffsetNs, m_periodLeastNs) < 0) {
        m_periodLeastNs = frameOffsetNs;
        m_periodSeen = true;
    }
    if (receivedNs - m_periodStartNs < kSlewPeriodNs) {
        return;
    }
    const int64_t toward = Difference(m_periodLeastNs, m_offsetNs);
    const int64_t limit = static_cast<int64_t>(kSlewNs);
    m_offsetNs += static_cast<uint64_t>(toward > limit ? limit : toward < -limit ? -limit : toward);
    m_periodStartNs = receivedNs;
    m_periodSeen = false;
}

uint64_t ServerStamps::Received(const ServerFrame& frame) {
    const uint64_t frameOffsetNs = frame.receivedNs - frame.serverNs;
    if (frame.connection != m_connection) {
        m_connection = frame.connection;
        NewOffset(frameOffsetNs, frame.receivedNs);
    }
    uint64_t ns = frame.serverNs + m_offsetNs;
    const int64_t ahead = Difference(ns, frame.receivedNs);
    if (ahead > static_cast<int64_t>(kStepAheadNs) ||
        -ahead > static_cast<int64_t>(kStepBehindNs)) {
        ++m_steps;
        m_lastStepNs = ahead;
        NewOffset(frameOffsetNs, frame.receivedNs);
        ns = frame.receivedNs;
    } else {
        FollowDrift(frameOffsetNs, frame.receivedNs);
    }
    return Clamp(ns);
}

uint64_t ServerStamps::Own(uint64_t nowNs) {
    return Clamp(nowNs);
}

uint64_t ServerStamps::Clamp(uint64_t ns) {
    if (ns < m_lastNs) {
        ns = m_lastNs;
    }
    m_lastNs = ns;
    return ns;
}

} // namespace zarnsim
