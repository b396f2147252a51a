#include "simulator/joined/ServerStamps.h"

namespace zarnsim {

namespace {

// a - b for offsets that wrap modulo 2^64, as a signed difference.
int64_t Difference(uint64_t a, uint64_t b) {
    return static_cast<int64_t>(a - b);
}

uint64_t Size(int64_t difference) {
    return difference < 0 ? 0 - static_cast<uint64_t>(difference)
                          : static_cast<uint64_t>(difference);
}

} // namespace

void ServerStamps::NewOffset(uint64_t offsetNs, uint64_t receivedNs) {
    m_offsetNs = offsetNs;
    m_periodStartNs = receivedNs;
    m_periodSeen = false;
    m_confirming = false;
}

// A move of the offset at once; one larger than kStepNs is a step of the
// server's clock (its size as the frames' stamps would have been off).
void ServerStamps::MoveOffset(uint64_t offsetNs, uint64_t receivedNs) {
    const int64_t changeNs = Difference(offsetNs, m_offsetNs);
    if (Size(changeNs) > kStepNs) {
        ++m_steps;
        m_lastStepNs = -changeNs;
    }
    NewOffset(offsetNs, receivedNs);
}

// A frame more than kStepBehindNs behind: a stall's late frame, or the
// server's clock stepped back. Only a whole kConfirmNs of such frames is a
// step; true once it is taken.
bool ServerStamps::ConfirmStepBack(uint64_t frameOffsetNs, uint64_t receivedNs) {
    if (!m_confirming) {
        m_confirming = true;
        m_confirmStartNs = receivedNs;
        m_confirmLeastNs = frameOffsetNs;
    } else if (Difference(frameOffsetNs, m_confirmLeastNs) < 0) {
        m_confirmLeastNs = frameOffsetNs;
    }
    if (receivedNs - m_confirmStartNs < kConfirmNs) {
        return false;
    }
    MoveOffset(m_confirmLeastNs, receivedNs);
    return true;
}

// Moves the offset up by at most kSlewNs a period toward the least delay of
// the period that just ended: the fastest frame is the best measure of the
// two clocks, and a small move each second shows as no step.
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
    m_offsetNs += static_cast<uint64_t>(toward > limit ? limit : toward < 0 ? 0 : toward);
    m_periodStartNs = receivedNs;
    m_periodSeen = false;
}

uint64_t ServerStamps::Received(const ServerFrame& frame) {
    // The offset that would stamp this frame at its arrival.
    const uint64_t frameOffsetNs = frame.receivedNs - frame.serverNs;
    if (frame.connection != m_connection) {
        m_connection = frame.connection;
        NewOffset(frameOffsetNs, frame.receivedNs);
    }
    const int64_t behind = Difference(frameOffsetNs, m_offsetNs);
    if (behind < 0) {
        // It would be stamped after its arrival: the least delay is less.
        MoveOffset(frameOffsetNs, frame.receivedNs);
    } else if (behind > static_cast<int64_t>(kStepBehindNs)) {
        if (!ConfirmStepBack(frameOffsetNs, frame.receivedNs)) {
            return Clamp(frame.receivedNs);
        }
    } else {
        m_confirming = false;
        FollowDrift(frameOffsetNs, frame.receivedNs);
    }
    return Clamp(frame.serverNs + m_offsetNs);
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
