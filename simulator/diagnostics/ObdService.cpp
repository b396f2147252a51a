/*
 * Answers OBD-II requests for the engine's control unit. Handle dispatches on the first byte.
 * Modes 03 and 04 read and clear the FaultMemory shared with the other diagnostic answers, so a
 * clear here shows there too. Mode 01 computes live values through EngineAt from the time elapsed
 * since Start. Negative answers reuse the UDS helpers.
 */
#include "simulator/diagnostics/ObdService.h"

#include <algorithm>
#include <cmath>

#include "simulator/diagnostics/UdsCodes.h"

namespace zarnsim::diag {

namespace {

constexpr uint8_t kCurrentData = 0x01;
constexpr uint8_t kStoredCodes = 0x03;
constexpr uint8_t kClearCodes = 0x04;
constexpr uint8_t kVehicleInformation = 0x09;

constexpr uint8_t kPidsSupported = 0x00;
constexpr uint8_t kMonitorStatus = 0x01;
constexpr uint8_t kCoolantTemperature = 0x05;
constexpr uint8_t kEngineSpeed = 0x0C;
constexpr uint8_t kVehicleSpeed = 0x0D;
constexpr uint8_t kVinPid = 0x02;

// A request of mode 01 asks for at most six PIDs.
constexpr size_t kMaxPidsPerRequest = 6;
constexpr double kPi = 3.14159265358979323846;

} // namespace

// A drive that never ends: the speed swings between 20 and 100 km/h once a
// minute, the engine follows it with a little unsteadiness, and the coolant
// warms from 20 to 90 degrees over the first 140 s.
EngineReadings EngineAt(uint64_t runningNs) {
    // At 0 s: speed 60, rpm 800 + 60 * 22 = 2120, quarterRpm 8480, coolant 20.
    const double seconds = static_cast<double>(runningNs) / 1e9;
    const double speed = 60.0 + 40.0 * std::sin(2.0 * kPi * seconds / 60.0);
    const double rpm = 800.0 + speed * 22.0 + 50.0 * std::sin(2.0 * kPi * seconds / 7.0);
    EngineReadings readings;
    readings.speedKmh = static_cast<uint8_t>(std::lround(speed));
    readings.quarterRpm = static_cast<uint16_t>(std::lround(rpm * 4.0));
    // The conversion truncates, and the value reaches 90 at 140 s.
    readings.coolantCelsius = static_cast<int>(std::min(90.0, 20.0 + seconds / 2.0));
    return readings;
}

std::optional<std::vector<uint8_t>> ObdService::Handle(const std::vector<uint8_t>& request,
                                                       uint64_t nowNs) {
    // An empty request throws std::out_of_range from at().
    const uint8_t mode = request.at(0);
    const uint8_t positive = Positive(mode);
    switch (mode) {
    case kCurrentData:
        return CurrentData(request, nowNs);
    case kStoredCodes: {
        if (request.size() != 1) {
            return NegativeAnswer(mode, nrc::kIncorrectLengthOrFormat);
        }
        const std::vector<uint16_t> codes = m_faults.StoredCodes();
        // The answer is a count byte, then each code as two bytes, high byte first.
        std::vector<uint8_t> answer = {positive, static_cast<uint8_t>(codes.size())};
        for (uint16_t code : codes) {
            answer.push_back(static_cast<uint8_t>(code >> 8));
            answer.push_back(static_cast<uint8_t>(code & 0xFF));
        }
        return answer;
    }
    case kClearCodes:
        if (request.size() != 1) {
            return NegativeAnswer(mode, nrc::kIncorrectLengthOrFormat);
        }
        // Clears every code in the shared memory.
        m_faults.ClearAll();
        return std::vector<uint8_t>{positive};
    case kVehicleInformation:
        return VehicleInformation(request);
    default:
        return NegativeAnswer(mode, nrc::kServiceNotSupported);
    }
}

std::optional<std::vector<uint8_t>> ObdService::CurrentData(const std::vector<uint8_t>& request,
                                                            uint64_t nowNs) const {
    // The request must name 1 to 6 PIDs.
    if (request.size() < 2 || request.size() > 1 + kMaxPidsPerRequest) {
        return NegativeAnswer(kCurrentData, nrc::kIncorrectLengthOrFormat);
    }
    // A time before Start counts as 0 running time.
    const EngineReadings engine = EngineAt(nowNs >= m_startNs ? nowNs - m_startNs : 0);
    const size_t stored = m_faults.StoredCodes().size();
    std::vector<uint8_t> answer = {Positive(kCurrentData)};
    for (size_t i = 1; i < request.size(); ++i) {
        const uint8_t pid = request[i];
        answer.push_back(pid);
        switch (pid) {
        case kPidsSupported: // bit 7 of the first byte is PID 01, ... bit 0 of the last 20
            // 0x88 sets PIDs 01 and 05; 0x18 sets PIDs 0C and 0D.
            answer.insert(answer.end(), {0x88, 0x18, 0x00, 0x00});
            break;
        case kMonitorStatus: // MIL and the count of stored codes; monitors complete
            // Example: 2 stored codes give 0x82; the count is capped at 0x7F.
            answer.insert(answer.end(), {static_cast<uint8_t>((stored > 0 ? 0x80 : 0x00) |
                                                              std::min<size_t>(stored, 0x7F)),
                                         0x07, 0x00, 0x00});
            break;
        case kCoolantTemperature:
            // Offset by 40: 20 degrees is sent as 0x3C.
            answer.push_back(static_cast<uint8_t>(engine.coolantCelsius + 40));
            break;
        case kEngineSpeed:
            // Sent high byte first.
            answer.push_back(static_cast<uint8_t>(engine.quarterRpm >> 8));
            answer.push_back(static_cast<uint8_t>(engine.quarterRpm & 0xFF));
            break;
        case kVehicleSpeed:
            answer.push_back(engine.speedKmh);
            break;
        default:
            // Removes the PID byte pushed above.
            answer.pop_back(); // not supported: left out
            break;
        }
    }
    // When no PID is supported, no answer is sent at all, not even a negative one.
    if (answer.size() == 1) {
        return std::nullopt;
    }
    return answer;
}

std::optional<std::vector<uint8_t>>
ObdService::VehicleInformation(const std::vector<uint8_t>& request) const {
    if (request.size() != 2) {
        return NegativeAnswer(kVehicleInformation, nrc::kIncorrectLengthOrFormat);
    }
    const uint8_t positive = Positive(kVehicleInformation);
    switch (request[1]) {
    case kPidsSupported:
        // 0x40 is bit 6 of the first byte, which marks PID 02 supported.
        return std::vector<uint8_t>{positive, kPidsSupported, 0x40, 0x00, 0x00, 0x00};
    case kVinPid: {
        // The VIN's bytes follow as stored.
        std::vector<uint8_t> answer = {positive, kVinPid, 0x01}; // one data item
        answer.insert(answer.end(), m_vin.begin(), m_vin.end());
        return answer;
    }
    default:
        // Other information types get no answer.
        return std::nullopt;
    }
}

} // namespace zarnsim::diag
