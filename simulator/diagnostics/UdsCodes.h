// The service identifiers and negative response codes of UDS (ISO 14229-1)
// that the simulated control units use.
#pragma once

#include <cstdint>
#include <vector>

namespace zarnsim::diag {

namespace sid {
constexpr uint8_t kDiagnosticSessionControl = 0x10;
constexpr uint8_t kEcuReset = 0x11;
constexpr uint8_t kClearDiagnosticInformation = 0x14;
constexpr uint8_t kReadDtcInformation = 0x19;
constexpr uint8_t kReadDataByIdentifier = 0x22;
constexpr uint8_t kTesterPresent = 0x3E;
constexpr uint8_t kNegativeResponse = 0x7F;
constexpr uint8_t kPositiveOffset = 0x40; // a positive answer's service: request's + 0x40
} // namespace sid

namespace nrc {
constexpr uint8_t kServiceNotSupported = 0x11;
constexpr uint8_t kSubFunctionNotSupported = 0x12;
constexpr uint8_t kIncorrectLengthOrFormat = 0x13;
constexpr uint8_t kResponseTooLong = 0x14;
constexpr uint8_t kBusyRepeatRequest = 0x21;
constexpr uint8_t kRequestOutOfRange = 0x31;
constexpr uint8_t kResponsePending = 0x78;
constexpr uint8_t kSubFunctionNotSupportedInSession = 0x7E;
constexpr uint8_t kServiceNotSupportedInSession = 0x7F;
} // namespace nrc

// The service of a positive answer: 22 -> 62.
constexpr uint8_t Positive(uint8_t service) {
    return static_cast<uint8_t>(service + sid::kPositiveOffset);
}

// {7F, service, code}
inline std::vector<uint8_t> NegativeAnswer(uint8_t service, uint8_t code) {
    return {sid::kNegativeResponse, service, code};
}

} // namespace zarnsim::diag
