// A control unit's UDS server (ISO 14229-1): one request in, its answer out,
// with the session it keeps. Which services, and the exact answers:
//
//   10 01 / 10 03 -> 50 01 00 32 01 F4 / 50 03 ...  (P2 50 ms, P2* 5000 ms)
//   10 02         -> 7F 10 12 (no programming session)
//   3E 00         -> 7E 00;  3E 80 -> nothing (suppressed positive answer)
//   11 01 / 11 03 -> 51 01 / 51 03, then the unit resets (the caller's silence)
//   22 F1 90 F1 95 -> 62 F1 90 <VIN> F1 95 <software version>; unknown
//                    identifiers left out, 7F 22 31 when none is known
//   19 01 FF      -> 59 01 2F 01 00 02   (2 codes match the mask)
//   19 02 08      -> 59 02 2F 03 01 00 2F 04 20 00 2F
//   19 0A         -> 59 0A 2F and every configured code with its status
//   14 FF FF FF   -> 54 (all cleared); 14 03 01 00 -> 54; 14 12 34 00 -> 7F 14 31
//   anything else -> 7F SID 11 / 12 / 13
//
// Requests of OBD-II modes (01 to 0A) go to the unit's OBD service, where it
// has one. To a functional request the server never answers 0x11, 0x12,
// 0x31, 0x7E or 0x7F: it stays silent. Outside the default session the
// session ends after S3 (5 s) without a request, counted from the end of the
// last exchange.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simulator/diagnostics/DiagnosticTime.h"
#include "simulator/diagnostics/FaultMemory.h"
#include "simulator/diagnostics/ObdService.h"

namespace zarnsim::diag {

enum class Addressing : uint8_t { Physical, Functional };

// What a unit tells about itself, by data identifier.
struct UnitIdentity {
    std::string vin;             // F190, 17 characters
    std::string serialNumber;    // F18C
    std::string softwareVersion; // F195
};

// What the server does with one request.
struct UdsOutcome {
    std::optional<std::vector<uint8_t>> answer; // none: the unit stays silent
    bool resets = false;                        // an ECUReset was accepted
};

class UdsServer {
  public:
    static constexpr uint64_t kS3Ns = 5'000'000'000;
    static constexpr uint8_t kDefaultSession = 0x01;
    static constexpr uint8_t kExtendedSession = 0x03;
    // Status bits the server keeps (those of kStoredDtcStatus).
    static constexpr uint8_t kStatusAvailabilityMask = 0x2F;

    // `obd` (may be null) answers the OBD-II modes; both outlive the server.
    UdsServer(UnitIdentity identity, FaultMemory& faults, ObdService* obd);

    // A request that ended on the bus at nowNs.
    UdsOutcome Handle(const std::vector<uint8_t>& request, Addressing addressing, uint64_t nowNs);
    // The last request's exchange ended at nowNs (its answer went out, or
    // there was none): S3 runs from then.
    void ExchangeEnded(uint64_t nowNs);
    // Back in the default session (a reset, the bus restarted).
    void Reset();

    uint8_t Session() const { return m_session; }
    // When S3 ends the session; kNoTimeNs when it is not running.
    uint64_t NextTimerNs() const { return m_s3EndNs; }
    void AdvanceTo(uint64_t nowNs);

  private:
    UdsOutcome Dispatch(const std::vector<uint8_t>& request, uint64_t nowNs);
    UdsOutcome SessionControl(const std::vector<uint8_t>& request);
    UdsOutcome EcuReset(const std::vector<uint8_t>& request);
    UdsOutcome TesterPresent(const std::vector<uint8_t>& request);
    UdsOutcome ReadDataByIdentifier(const std::vector<uint8_t>& request) const;
    UdsOutcome ReadDtcInformation(const std::vector<uint8_t>& request) const;
    UdsOutcome ClearDiagnosticInformation(const std::vector<uint8_t>& request);

    UnitIdentity m_identity;
    FaultMemory& m_faults;
    ObdService* m_obd;
    uint8_t m_session = kDefaultSession;
    uint64_t m_s3EndNs = kNoTimeNs;
};

} // namespace zarnsim::diag
