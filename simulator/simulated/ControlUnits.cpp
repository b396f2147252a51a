/*
 * Builds the answers of simulated control units to a periodic request. AttachTo registers one
 * ScriptedSource per unit with the bus, and Define sets the service byte that leads every answer.
 * Then each AnswerRequest gives each unit a script, one frame per code now stored plus a closing
 * frame, starting at a staggered time after the request ended. Stop halts all of them.
 */
#include "simulator/simulated/ControlUnits.h"

#include <algorithm>

namespace zarnsim {

namespace {

constexpr uint8_t kFaultStatus = diag::kStoredDtcStatus;
constexpr uint8_t kClosingStatus = 0xFF;
// Unit u starts at endNs + (u + 1) ms: 1, 2 and 3 ms for three units.
constexpr uint64_t kAnswerDelayNs = 1000000; // each unit 1 ms after the previous one

// The five bytes are the service, the code's high byte, its low byte, 0 and the status; the three
// bytes past the length stay zero.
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

// Keeps as many units as the smallest of the three counts, so m_faults[u] exists for each kept
// unit; for example 4 units with 3 memories keep 3 units. m_faults is a reference and must outlive
// this.
ControlUnits::ControlUnits(const std::vector<ControlUnit>& units,
                           const std::vector<diag::FaultMemory>& faults)
    : m_units(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                 {units.size(), faults.size(), kMaxControlUnits}))),
      m_faults(faults) {}

void ControlUnits::AttachTo(BusModel& bus) {
    for (ScriptedSource& responder : m_responders) {
        bus.AddSource(&responder);
    }
}

void ControlUnits::Define(const RequestDefinition& definition) {
    m_service = definition.service;
}

void ControlUnits::AnswerRequest(uint64_t endNs) {
    for (size_t u = 0; u < m_units.size(); ++u) {
        std::vector<ScriptedFrame> answers;
        for (uint16_t code : m_faults[u].StoredCodes()) {
            answers.push_back(
                {0, AnswerFrame(m_units[u].responseId, m_service, code, kFaultStatus)});
        }
        answers.push_back({0, AnswerFrame(m_units[u].responseId, m_service, 0, kClosingStatus)});
        // The script is replaced at every request, so a code cleared since the last one is no
        // longer sent.
        m_responders[u].SetFrames(std::move(answers));
        m_responders[u].Start(endNs + kAnswerDelayNs * (u + 1), 0);
    }
}

void ControlUnits::Stop() {
    for (ScriptedSource& responder : m_responders) {
        responder.Stop();
    }
}

size_t ControlUnits::SequenceLength() const {
    // Starts at 1 for the request frame; each unit adds its stored codes plus its closing frame,
    // so a unit with 2 codes adds 3.
    size_t length = 1;
    for (size_t u = 0; u < m_units.size(); ++u) {
        length += m_faults[u].StoredCodes().size() + 1;
    }
    return length;
}

} // namespace zarnsim
