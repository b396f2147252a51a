#include "simulator/bus/PeriodicRequest.h"

namespace zarnsim {

PeriodicRequest::PeriodicRequest() {
    m_frame.role = TraceRole::Sequence;
    m_frame.direction = FrameDirection::Transmitted;
}

void PeriodicRequest::Define(const RequestDefinition& definition) {
    m_frame.id = definition.requestId & 0x7FFu;
    m_frame.format = IdentifierFormat::Standard;
    m_frame.length = 7;
    m_frame.data = {
        definition.target,  definition.responseService, definition.service, definition.data[0],
        definition.data[1], definition.data[2],         definition.data[3], 0};
}

void PeriodicRequest::SwitchOn(uint64_t nowNs, uint64_t periodNs) {
    m_on = true;
    m_active = true;
    m_periodNs = periodNs == 0 ? 1 : periodNs;
    m_nextCycleNs = nowNs;
}

void PeriodicRequest::Resume(uint64_t nowNs) {
    m_active = true;
    m_nextCycleNs = nowNs;
}

void PeriodicRequest::Sent(uint64_t endNs) {
    m_nextCycleNs += m_periodNs;
    if (m_nextCycleNs <= endNs) {
        m_nextCycleNs = endNs + m_periodNs;
    }
}

} // namespace zarnsim
