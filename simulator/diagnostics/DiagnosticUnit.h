// One simulated control unit as a diagnostic tester meets it on the bus: its
// ISO-TP endpoint on its physical identifiers, single-frame requests on the
// functional identifier (ISO 15765-4), its UDS server and, for the engine,
// OBD-II. No I/O and no clock of its own: frames come in with the time they
// ended on the bus, and the unit's frames say when they are ready to go.
//
//   unit {7E0/7E8, functional 7DF}
//   FrameOnBus(7E0 02 3E 00 CC .., t) -> NextFrame() 7E8 02 7E 00 CC .., ready at t
//   FrameOnBus(7DF 02 10 03, t)       -> 7E8 06 50 03 00 32 01 F4 CC
//   with response pending 3000 ms:
//   FrameOnBus(7E0 03 22 F1 90, t)    -> 7E8 03 7F 22 78 at t, again at t + 2 s,
//                                        the answer's first frame at t + 3 s
//   FrameOnBus(7E0 02 11 01, t)       -> 7E8 02 51 01; from its end the unit is
//                                        silent for 100 ms, in the default session
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "base/CanFrame.h"
#include "simulator/diagnostics/DiagnosticTime.h"
#include "simulator/diagnostics/FaultMemory.h"
#include "simulator/diagnostics/IsoTpEndpoint.h"
#include "simulator/diagnostics/ObdService.h"
#include "simulator/diagnostics/UdsServer.h"

namespace zarnsim::diag {

struct UnitSettings {
    IsoTpSettings isoTp;            // receiveId: physical requests; sendId: the answers
    uint32_t functionalId = 0x7DF;  // functional requests, single frames only
    uint64_t responsePendingNs = 0; // 0: answers at once
    UnitIdentity identity;
    bool answersObd = false; // the engine's unit
};

class DiagnosticUnit {
  public:
    static constexpr uint64_t kResetSilenceNs = 100 * kNsPerMs;
    static constexpr uint64_t kPendingRepeatNs = 2000 * kNsPerMs;

    // `faults` is shared with the unit's other readers and outlives it.
    DiagnosticUnit(const UnitSettings& settings, FaultMemory& faults);
    DiagnosticUnit(const DiagnosticUnit&) = delete;
    DiagnosticUnit& operator=(const DiagnosticUnit&) = delete;

    // The bus came up at nowNs: default session, nothing under way.
    void Start(uint64_t nowNs);
    // A frame ended on the bus at endNs; the unit takes those on its
    // request identifiers.
    void FrameOnBus(const CanFrame& frame, uint64_t endNs);

    // The unit's next frame and when it is ready; kNoTimeNs: none.
    uint64_t NextReadyNs() const { return m_endpoint.NextReadyNs(); }
    const CanFrame& NextFrame() const { return m_endpoint.NextFrame(); }
    // That frame ended on the bus at endNs.
    void FrameSent(uint64_t endNs);

    // The unit's next timer (N_Bs, N_Cr, S3, the end of a reset's silence);
    // kNoTimeNs: none. Frames' ready times are NextReadyNs's.
    uint64_t NextTimerNs() const;
    void AdvanceTo(uint64_t nowNs);

    const IsoTpCounts& TransportCounts() const { return m_endpoint.Counts(); }
    uint8_t Session() const { return m_server.Session(); }
    const UnitSettings& Settings() const { return m_settings; }

  private:
    // A message for the tester, ready at readyNs; the final one ends the
    // request's exchange (the others say "response pending" or "busy").
    struct Outgoing {
        uint64_t readyNs = 0;
        std::vector<uint8_t> message;
        bool final = false;
    };

    void RequestReceived(const std::vector<uint8_t>& request, Addressing addressing,
                         uint64_t endNs);
    void Schedule(Outgoing outgoing);
    void SendNext();
    void CheckSendEnded(uint64_t nowNs);
    void MessageEnded(uint64_t endNs);
    void ExchangeEnded(uint64_t nowNs);
    // Drops the answers under way and waiting, and their exchange; what the
    // endpoint receives goes on.
    void DropAnswers();
    void BeginSilence(uint64_t nowNs);
    // Working on a request whose final answer is not yet due.
    bool Working(uint64_t nowNs) const;

    UnitSettings m_settings;
    std::unique_ptr<ObdService> m_obd;
    UdsServer m_server;
    IsoTpEndpoint m_endpoint;
    std::deque<Outgoing> m_queue;         // by ready time
    std::optional<Outgoing> m_inEndpoint; // the message the endpoint sends
    bool m_exchangeOpen = false;          // a request's final answer still to go
    uint64_t m_answerDueNs = 0;           // when that answer is ready to go
    bool m_resetAfterAnswer = false;
    uint64_t m_silentUntilNs = 0;
    bool m_silent = false;
};

} // namespace zarnsim::diag
