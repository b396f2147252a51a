#include "simulator/simulated/ControlUnits.h"

namespace zarnsim {

namespace {

constexpr uint8_t kFaultStatus = 0x2F;
constexpr uint8_t kClosingStatus = 0xFF;
constexpr uint64_t kAnswerDelayNs = 1000000; // each unit 1 ms after the previous one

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

ControlUnits::ControlUnits(const std::vector<ControlUnit>& units)
    : m_units(units.begin(), units.size() < kMaxControlUnits
                                 ? units.end()
                                 : units.begin() + static_cast<std::ptrdiff_t>(kMaxControlUnits)) {}

void ControlUnits::AttachTo(BusModel& bus) {
    for (ScriptedSource& responder : m_responders) {
        bus.AddSource(&responder);
    }
}

void ControlUnits::Define(const RequestDefinition& definition) {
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

void ControlUnits::AnswerRequest(uint64_t endNs) {
    for (size_t u = 0; u < m_units.size(); ++u) {
        m_responders[u].Start(endNs + kAnswerDelayNs * (u + 1), 0);
    }
}

void ControlUnits::Stop() {
    for (ScriptedSource& responder : m_responders) {
        responder.Stop();
    }
}

size_t ControlUnits::SequenceLength() const {
    size_t length = 1;
    for (const ControlUnit& unit : m_units) {
        length += unit.faultCodes.size() + 1;
    }
    return length;
}

} // namespace zarnsim
