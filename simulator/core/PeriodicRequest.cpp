/*
 * Plays the periodic fault-code request on the simulated bus, with one scripted responder per
 * control unit. Define builds the request frame and, from the units set before it, each
 * responder's answer script. FrameSent starts the responders 1, 2 and 3 ms after each request
 * ends. Collect gathers the frames the bus reports and hands each full cycle to the callback.
 * SetUnits wipes the scripts, so Define has to follow it.
 */
#include "simulator/core/PeriodicRequest.h"

namespace zarnsim {

namespace {

constexpr uint8_t kFaultStatus = 0x2F;
constexpr uint8_t kClosingStatus = 0xFF;
constexpr uint64_t kAnswerDelayNs = 1000000; // each unit 1 ms after the previous one

// The answer data is service, code high byte, code low byte, 0, status: service 0x81 and code
// 0x0301 give 81 03 01 00 2F.
BusFrame AnswerFrame(uint32_t id, uint8_t service, uint16_t code, uint8_t status) {
    BusFrame frame;
    frame.id = id;
    frame.length = 5;
    frame.data = {service,
                  static_cast<uint8_t>(code >> 8),
                  static_cast<uint8_t>(code & 0xFFu),
                  0x00,
                  status,
                  0,
                  0,
                  0};
    frame.role = TraceRole::Sequence;
    return frame;
}

} // namespace

std::vector<ControlUnit> DefaultControlUnits() {
    return {
        {0x541, {0x0301, 0x0420}},
        {0x542, {0xC073}},
        {0x543, {}},
    };
}

PeriodicRequest::PeriodicRequest() {
    SetUnits(DefaultControlUnits());
    m_requestFrame.role = TraceRole::Sequence;
    m_requestFrame.direction = FrameDirection::Transmitted;
}

void PeriodicRequest::SetUnits(const std::vector<ControlUnit>& units) {
    // Units beyond kMaxControlUnits are dropped, since there is one responder per unit.
    m_units.assign(units.begin(),
                   units.begin() + static_cast<std::ptrdiff_t>(units.size() < kMaxControlUnits
                                                                   ? units.size()
                                                                   : kMaxControlUnits));
    for (ScriptedSource& responder : m_responders) {
        responder.SetFrames({});
    }
}

void PeriodicRequest::AttachTo(BusModel& bus) {
    bus.AddSource(this);
    for (ScriptedSource& responder : m_responders) {
        bus.AddSource(&responder);
    }
}

void PeriodicRequest::Define(const RequestDefinition& definition) {
    // Only the low 11 bits are kept, since the request always goes out with a standard identifier.
    m_requestFrame.id = definition.requestId & 0x7FFu;
    m_requestFrame.format = IdentifierFormat::Standard;
    m_requestFrame.length = 7;
    m_requestFrame.data = {
        definition.target,  definition.responseService, definition.service, definition.data[0],
        definition.data[1], definition.data[2],         definition.data[3], 0};
    for (size_t u = 0; u < m_units.size(); ++u) {
        std::vector<ScriptedFrame> answers;
        for (uint16_t code : m_units[u].faultCodes) {
            answers.push_back(
                {0, AnswerFrame(m_units[u].responseId, definition.service, code, kFaultStatus)});
        }
        answers.push_back(
            {0, AnswerFrame(m_units[u].responseId, definition.service, 0, kClosingStatus)});
        m_responders[u].SetFrames(std::move(answers));
    }
}

void PeriodicRequest::SwitchOn(uint64_t nowNs, uint64_t periodNs) {
    m_on = true;
    m_active = true;
    // A period of 0 becomes 1 ns, so FrameSent always puts the next cycle after the end of the
    // frame just sent.
    m_periodNs = periodNs == 0 ? 1 : periodNs;
    m_nextCycleNs = nowNs;
}

void PeriodicRequest::SwitchOff() {
    m_on = false;
}

void PeriodicRequest::Suspend() {
    m_active = false;
    // The partial cycle is dropped without reaching the callback, unlike with SwitchOff, where it
    // still completes.
    m_sequence.clear();
    for (ScriptedSource& responder : m_responders) {
        responder.Stop();
    }
}

void PeriodicRequest::Resume(uint64_t nowNs) {
    m_active = true;
    m_nextCycleNs = nowNs;
}

size_t PeriodicRequest::SequenceLength() const {
    // The defaults give 1 + (2+1) + (1+1) + (0+1) = 7; with no units a cycle is the request alone.
    size_t length = 1;
    for (const ControlUnit& unit : m_units) {
        length += unit.faultCodes.size() + 1;
    }
    return length;
}

void PeriodicRequest::FrameSent(uint64_t endNs) {
    // Cycles keep their grid unless the request ended late. With a period of 100 ms, a cycle due
    // at 0 but ending at 250 ms gives 100, which is not after 250, so the next one is at 350 ms
    // and missed cycles are not sent in a burst.
    m_nextCycleNs += m_periodNs;
    if (m_nextCycleNs <= endNs) {
        m_nextCycleNs = endNs + m_periodNs;
    }
    for (size_t u = 0; u < m_units.size(); ++u) {
        m_responders[u].Start(endNs + kAnswerDelayNs * (u + 1), 0);
    }
}

void PeriodicRequest::Collect(const TimedFrame& frame) {
    if (frame.frame.direction == FrameDirection::Transmitted) {
        // A new request: a cycle still waiting for answers is handed over as
        // it stands.
        FinishSequence();
    }
    m_sequence.push_back(frame);
    if (m_sequence.size() >= SequenceLength()) {
        FinishSequence();
    }
}

void PeriodicRequest::FinishSequence() {
    // Without a callback the finished cycle is simply discarded.
    if (!m_sequence.empty() && m_done) {
        m_done(m_sequence);
    }
    m_sequence.clear();
}

} // namespace zarnsim
