/*
 * Makes one DiagnosticUnit for each configured unit, up to the smallest of the unit count, the
 * fault-memory count and kMaxControlUnits. Each unit is wrapped in a Node so it can act as a
 * source of the bus model. AttachTo starts the units and registers them, and FrameOnBus passes
 * every carried frame to every unit. NextTimerNs and AdvanceTo let the caller run the units'
 * timers between bus events. TransfersEndedShort reports the ISO-TP counts that grew since its
 * last call, keeping the counts already reported in m_said.
 */
#include "simulator/simulated/DiagnosticNodes.h"

#include <algorithm>

#include "base/HexText.h"

namespace zarnsim {

namespace {

constexpr const char* kSoftwareVersion = "01.04.02";

// A unit's "nothing ready" is the bus model's.
static_assert(diag::kNoTimeNs == kNeverNs);

// What a unit says of itself: the configured VIN, a serial number of its own
// and the software version.
diag::UnitIdentity UnitIdentityOf(size_t unitIndex, const std::string& vin) {
    // "ZSN0000001" for the first unit.
    std::string serial = std::to_string(unitIndex + 1);
    // Zero-pads to seven digits: index 11 gives "12", then "0000012", then "ZSN0000012".
    serial.insert(0, 7 - serial.size(), '0');
    return {vin, "ZSN" + serial, kSoftwareVersion};
}

// The settings of the unit at unitIndex of config.units; the first is the
// engine's, which answers OBD-II.
diag::UnitSettings UnitSettingsOf(const SimConfig& config, size_t unitIndex) {
    const ControlUnit& unit = config.units[unitIndex];
    diag::UnitSettings settings;
    settings.isoTp.receiveId = unit.udsRequestId;
    settings.isoTp.sendId = unit.udsResponseId;
    settings.isoTp.blockSize = config.isoTpBlockSize;
    settings.isoTp.stMinMs = config.isoTpStMinMs;
    settings.isoTp.padding = config.isoTpPadding;
    settings.functionalId = config.udsFunctionalId;
    // Widened to 64 bits before multiplying, so a large millisecond value does not overflow in the
    // conversion to ns.
    settings.responsePendingNs = uint64_t{unit.responsePendingMs} * diag::kNsPerMs;
    settings.identity = UnitIdentityOf(unitIndex, config.vin);
    // Only the first unit answers OBD-II.
    settings.answersObd = unitIndex == 0;
    return settings;
}

} // namespace

std::vector<diag::FaultMemory> MakeFaultMemories(const std::vector<ControlUnit>& units) {
    std::vector<diag::FaultMemory> memories;
    for (const ControlUnit& unit : units) {
        // Each memory starts with its unit's configured codes, in the units' order.
        memories.emplace_back(unit.faultCodes);
    }
    return memories;
}

DiagnosticNodes::DiagnosticNodes(const SimConfig& config, std::vector<diag::FaultMemory>& faults) {
    // Uses the same limit as ControlUnits, so both use the same leading memories.
    const size_t count = std::min({config.units.size(), faults.size(), kMaxControlUnits});
    for (size_t u = 0; u < count; ++u) {
        // Each Node sits behind a unique_ptr, so its address stays fixed while the vector grows;
        // the bus keeps raw pointers to the nodes.
        m_nodes.push_back(std::make_unique<Node>(UnitSettingsOf(config, u), faults[u]));
    }
}

const BusFrame& DiagnosticNodes::Node::NextFrame() const {
    // Copies the unit's frame into the CanFrame part of m_frame, leaving the other BusFrame fields
    // as they are. m_frame is mutable because NextFrame is const and returns a reference to it.
    static_cast<CanFrame&>(m_frame) = unit.NextFrame();
    return m_frame;
}

void DiagnosticNodes::AttachTo(BusModel& bus, uint64_t nowNs) {
    for (const std::unique_ptr<Node>& node : m_nodes) {
        // The unit is started before it is registered, so the bus first asks a fresh session for
        // its readiness.
        node->unit.Start(nowNs);
        bus.AddSource(node.get());
    }
}

void DiagnosticNodes::FrameOnBus(const TimedFrame& frame) {
    for (const std::unique_ptr<Node>& node : m_nodes) {
        // Every unit sees every carried frame, including its own and other units' frames.
        node->unit.FrameOnBus(frame.frame, frame.endNs);
    }
}

std::vector<std::string> DiagnosticNodes::TransfersEndedShort() {
    struct Reason {
        // A pointer to member lets one table walk all six counters.
        uint64_t diag::IsoTpCounts::*count;
        const char* text;
    };
    static const Reason kReasons[] = {
        {&diag::IsoTpCounts::flowControlTimeouts,
         "without the tester's flow control within 1 s (N_Bs)"},
        {&diag::IsoTpCounts::consecutiveTimeouts, "without its next frame within 1 s (N_Cr)"},
        {&diag::IsoTpCounts::waitLimitAborts, "at its 11th WAIT in a row"},
        {&diag::IsoTpCounts::overflowAborts, "at its overflow"},
        {&diag::IsoTpCounts::sequenceErrors, "at a frame out of order"},
        {&diag::IsoTpCounts::oversizedRefused, "refused as longer than 4095 bytes"},
    };
    std::vector<std::string> said;
    // On the first call, resize adds zeroed counts, so that report covers everything since the
    // units were made.
    m_said.resize(m_nodes.size());
    for (size_t u = 0; u < m_nodes.size(); ++u) {
        const diag::IsoTpCounts& now = m_nodes[u]->unit.TransportCounts();
        const diag::UnitSettings& settings = m_nodes[u]->unit.Settings();
        uint64_t total = 0;
        std::string reasons;
        for (const Reason& reason : kReasons) {
            // Only the growth since the last call is reported.
            const uint64_t count = now.*reason.count - m_said[u].*reason.count;
            if (count != 0) {
                total += count;
                reasons +=
                    (reasons.empty() ? "" : ", ") + std::to_string(count) + " " + reason.text;
            }
        }
        // Stored even when nothing grew, so the next call reports only new endings.
        m_said[u] = now;
        if (total != 0) {
            std::string text = "unit " + std::to_string(u + 1) + " (";
            // The ids are written as three hex digits, as in "7E0/7E8".
            AppendHexDigits(text, settings.isoTp.receiveId, 3);
            text += '/';
            AppendHexDigits(text, settings.isoTp.sendId, 3);
            said.push_back(text + "): " + std::to_string(total) +
                           " ISO-TP transfers ended short: " + reasons);
        }
    }
    return said;
}

uint64_t DiagnosticNodes::NextTimerNs() const {
    uint64_t next = kNeverNs;
    for (const std::unique_ptr<Node>& node : m_nodes) {
        // The earliest timer across all units; kNeverNs when there are no units or no timer runs.
        next = std::min(next, node->unit.NextTimerNs());
    }
    return next;
}

void DiagnosticNodes::AdvanceTo(uint64_t nowNs) {
    for (const std::unique_ptr<Node>& node : m_nodes) {
        node->unit.AdvanceTo(nowNs);
    }
}

} // namespace zarnsim
