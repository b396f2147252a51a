// OBD-II (SAE J1979, over ISO 15765-4) as the engine's control unit answers
// it: current data (mode 01), the stored codes (03), clearing them (04) and
// the vehicle's identification number (09). The engine's values change with
// its running time, as a running engine's would.
//
//   01 00       -> 41 00 88 18 00 00   (PIDs 01, 05, 0C and 0D supported)
//   01 01       -> 41 01 82 07 00 00   (MIL on, 2 stored codes)
//   01 0C 0D    -> 41 0C HH LL 0D SS   (engine speed in 1/4 rpm, vehicle speed)
//   03          -> 43 02 03 01 04 20   (the stored codes, in configured order)
//   04          -> 44                  (every code cleared)
//   09 02       -> 49 02 01 + the 17 characters of the VIN
//   01 42       -> nothing: unsupported PIDs are not answered
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "simulator/diagnostics/FaultMemory.h"

namespace zarnsim::diag {

// The engine's values after running for `runningNs`.
struct EngineReadings {
    uint16_t quarterRpm = 0; // engine speed, 1/4 rpm
    uint8_t speedKmh = 0;
    int coolantCelsius = 0;
};
EngineReadings EngineAt(uint64_t runningNs);

class ObdService {
  public:
    ObdService(FaultMemory& faults, std::string vin) : m_faults(faults), m_vin(std::move(vin)) {}

    // The modes are the request's first byte, 01 to 0A.
    static bool IsObdMode(uint8_t mode) { return mode >= 0x01 && mode <= 0x0A; }

    // The engine starts running at nowNs.
    void Start(uint64_t nowNs) { m_startNs = nowNs; }

    // The answer to a request of an OBD mode, positive or negative; nothing
    // when none of its PIDs is supported.
    std::optional<std::vector<uint8_t>> Handle(const std::vector<uint8_t>& request, uint64_t nowNs);

  private:
    std::optional<std::vector<uint8_t>> CurrentData(const std::vector<uint8_t>& request,
                                                    uint64_t nowNs) const;
    std::optional<std::vector<uint8_t>>
    VehicleInformation(const std::vector<uint8_t>& request) const;

    FaultMemory& m_faults;
    std::string m_vin;
    uint64_t m_startNs = 0;
};

} // namespace zarnsim::diag
