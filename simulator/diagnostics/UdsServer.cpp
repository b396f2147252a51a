#include "simulator/diagnostics/UdsServer.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "simulator/diagnostics/IsoTpFrames.h"
#include "simulator/diagnostics/UdsCodes.h"

namespace zarnsim::diag {

namespace {

constexpr uint8_t kSuppressPositiveAnswer = 0x80;

constexpr uint16_t kVinDid = 0xF190;
constexpr uint16_t kSerialNumberDid = 0xF18C;
constexpr uint16_t kSoftwareVersionDid = 0xF195;

constexpr uint8_t kHardReset = 0x01;
constexpr uint8_t kSoftReset = 0x03;
constexpr uint8_t kZeroSubFunction = 0x00; // TesterPresent's only one

constexpr uint8_t kNumberOfDtcByStatusMask = 0x01;
constexpr uint8_t kDtcByStatusMask = 0x02;
constexpr uint8_t kSupportedDtc = 0x0A;
constexpr uint8_t kDtcFormatIso14229 = 0x01;

constexpr uint32_t kAllGroups = 0xFFFFFF;

// P2 50 ms in 1 ms units, P2* 5000 ms in 10 ms units.
constexpr uint8_t kSessionTiming[] = {0x00, 0x32, 0x01, 0xF4};

UdsOutcome Answer(std::vector<uint8_t> bytes) {
    UdsOutcome outcome;
    outcome.answer = std::move(bytes);
    return outcome;
}

UdsOutcome Negative(uint8_t service, uint8_t code) {
    return Answer(NegativeAnswer(service, code));
}

// The sub-function of a request that has one, without the suppress bit.
uint8_t SubFunction(const std::vector<uint8_t>& request) {
    return request[1] & 0x7F;
}

// Whether a request with a sub-function asks for no positive answer.
bool Suppressed(const std::vector<uint8_t>& request) {
    return (request[1] & kSuppressPositiveAnswer) != 0;
}

// The checks of a service that is a sub-function and nothing more, in their
// order: its negative answer, or nothing when the request may go ahead.
// With sub-functions 01 and 03 supported:
//   {10} -> 7F 10 13, {10 02} -> 7F 10 12, {10 03 00} -> 7F 10 13, {10 83} -> nothing
std::optional<UdsOutcome> Refused(const std::vector<uint8_t>& request,
                                  std::initializer_list<uint8_t> supported) {
    const uint8_t service = request[0];
    if (request.size() < 2) {
        return Negative(service, nrc::kIncorrectLengthOrFormat);
    }
    if (std::find(supported.begin(), supported.end(), SubFunction(request)) == supported.end()) {
        return Negative(service, nrc::kSubFunctionNotSupported);
    }
    if (request.size() != 2) {
        return Negative(service, nrc::kIncorrectLengthOrFormat);
    }
    return std::nullopt;
}

// The negative answers a functional request never gets (ISO 14229-1): the
// units that cannot help stay silent instead of all saying so at once.
bool SilentToFunctional(const std::vector<uint8_t>& answer) {
    if (answer.size() != 3 || answer[0] != sid::kNegativeResponse) {
        return false;
    }
    switch (answer[2]) {
    case nrc::kServiceNotSupported:
    case nrc::kSubFunctionNotSupported:
    case nrc::kRequestOutOfRange:
    case nrc::kSubFunctionNotSupportedInSession:
    case nrc::kServiceNotSupportedInSession:
        return true;
    default:
        return false;
    }
}

void AppendDtc(std::vector<uint8_t>& answer, const FaultEntry& entry) {
    answer.push_back(static_cast<uint8_t>(entry.code >> 8));
    answer.push_back(static_cast<uint8_t>(entry.code & 0xFF));
    answer.push_back(0x00);
    answer.push_back(entry.status);
}

} // namespace

UdsServer::UdsServer(UnitIdentity identity, FaultMemory& faults, ObdService* obd)
    : m_identity(std::move(identity)), m_faults(faults), m_obd(obd) {}

void UdsServer::Reset() {
    m_session = kDefaultSession;
    m_s3EndNs = kNoTimeNs;
}

void UdsServer::AdvanceTo(uint64_t nowNs) {
    if (nowNs >= m_s3EndNs) {
        Reset();
    }
}

void UdsServer::ExchangeEnded(uint64_t nowNs) {
    m_s3EndNs = m_session == kDefaultSession ? kNoTimeNs : nowNs + kS3Ns;
}

UdsOutcome UdsServer::Handle(const std::vector<uint8_t>& request, Addressing addressing,
                             uint64_t nowNs) {
    AdvanceTo(nowNs);
    m_s3EndNs = kNoTimeNs; // stopped while the request is under way
    if (request.empty()) {
        return {};
    }
    UdsOutcome outcome = Dispatch(request, nowNs);
    if (outcome.answer && addressing == Addressing::Functional &&
        SilentToFunctional(*outcome.answer)) {
        outcome.answer.reset();
    }
    return outcome;
}

UdsOutcome UdsServer::Dispatch(const std::vector<uint8_t>& request, uint64_t nowNs) {
    const uint8_t service = request[0];
    if (m_obd != nullptr && ObdService::IsObdMode(service)) {
        UdsOutcome outcome;
        outcome.answer = m_obd->Handle(request, nowNs);
        return outcome;
    }
    switch (service) {
    case sid::kDiagnosticSessionControl:
        return SessionControl(request);
    case sid::kEcuReset:
        return EcuReset(request);
    case sid::kTesterPresent:
        return TesterPresent(request);
    case sid::kReadDataByIdentifier:
        return ReadDataByIdentifier(request);
    case sid::kReadDtcInformation:
        return ReadDtcInformation(request);
    case sid::kClearDiagnosticInformation:
        return ClearDiagnosticInformation(request);
    default:
        return Negative(service, nrc::kServiceNotSupported);
    }
}

// ---- Session and reset -----------------------------------------------------

UdsOutcome UdsServer::SessionControl(const std::vector<uint8_t>& request) {
    // No programming session: 10 02 is refused.
    if (std::optional<UdsOutcome> refused = Refused(request, {kDefaultSession, kExtendedSession})) {
        return *refused;
    }
    const uint8_t session = SubFunction(request);
    m_session = session;
    if (Suppressed(request)) {
        return {};
    }
    std::vector<uint8_t> answer = {Positive(request[0]), session};
    answer.insert(answer.end(), std::begin(kSessionTiming), std::end(kSessionTiming));
    return Answer(std::move(answer));
}

UdsOutcome UdsServer::EcuReset(const std::vector<uint8_t>& request) {
    if (std::optional<UdsOutcome> refused = Refused(request, {kHardReset, kSoftReset})) {
        return *refused;
    }
    UdsOutcome outcome;
    outcome.resets = true;
    if (!Suppressed(request)) {
        outcome.answer = std::vector<uint8_t>{Positive(request[0]), SubFunction(request)};
    }
    return outcome;
}

UdsOutcome UdsServer::TesterPresent(const std::vector<uint8_t>& request) {
    if (std::optional<UdsOutcome> refused = Refused(request, {kZeroSubFunction})) {
        return *refused;
    }
    if (Suppressed(request)) {
        return {};
    }
    return Answer({Positive(request[0]), kZeroSubFunction});
}

// ---- Data ------------------------------------------------------------------

UdsOutcome UdsServer::ReadDataByIdentifier(const std::vector<uint8_t>& request) const {
    const uint8_t service = request[0];
    if (request.size() < 3 || request.size() % 2 != 1) {
        return Negative(service, nrc::kIncorrectLengthOrFormat);
    }
    std::vector<uint8_t> answer = {Positive(service)};
    for (size_t i = 1; i + 1 < request.size(); i += 2) {
        const uint16_t did = static_cast<uint16_t>((request[i] << 8) | request[i + 1]);
        const std::string* value = nullptr;
        switch (did) {
        case kVinDid:
            value = &m_identity.vin;
            break;
        case kSerialNumberDid:
            value = &m_identity.serialNumber;
            break;
        case kSoftwareVersionDid:
            value = &m_identity.softwareVersion;
            break;
        default:
            continue; // unknown: left out
        }
        answer.push_back(request[i]);
        answer.push_back(request[i + 1]);
        answer.insert(answer.end(), value->begin(), value->end());
    }
    if (answer.size() == 1) {
        return Negative(service, nrc::kRequestOutOfRange);
    }
    if (answer.size() > kMaxIsoTpMessage) {
        return Negative(service, nrc::kResponseTooLong);
    }
    return Answer(std::move(answer));
}

UdsOutcome UdsServer::ReadDtcInformation(const std::vector<uint8_t>& request) const {
    const uint8_t service = request[0];
    if (request.size() < 2) {
        return Negative(service, nrc::kIncorrectLengthOrFormat);
    }
    const uint8_t report = request[1];
    const size_t length = report == kSupportedDtc ? 2 : 3;
    if (report != kNumberOfDtcByStatusMask && report != kDtcByStatusMask &&
        report != kSupportedDtc) {
        return Negative(service, nrc::kSubFunctionNotSupported);
    }
    if (request.size() != length) {
        return Negative(service, nrc::kIncorrectLengthOrFormat);
    }
    const uint8_t mask = report == kSupportedDtc ? 0xFF : request[2];
    std::vector<uint8_t> answer = {Positive(service), report, kStatusAvailabilityMask};
    if (report == kNumberOfDtcByStatusMask) {
        uint16_t count = 0;
        for (const FaultEntry& entry : m_faults.Entries()) {
            count = static_cast<uint16_t>(count + ((entry.status & mask) != 0 ? 1 : 0));
        }
        answer.push_back(kDtcFormatIso14229);
        answer.push_back(static_cast<uint8_t>(count >> 8));
        answer.push_back(static_cast<uint8_t>(count & 0xFF));
        return Answer(std::move(answer));
    }
    for (const FaultEntry& entry : m_faults.Entries()) {
        if (report == kSupportedDtc || (entry.status & mask) != 0) {
            AppendDtc(answer, entry);
        }
    }
    return Answer(std::move(answer));
}

UdsOutcome UdsServer::ClearDiagnosticInformation(const std::vector<uint8_t>& request) {
    const uint8_t service = request[0];
    if (request.size() != 4) {
        return Negative(service, nrc::kIncorrectLengthOrFormat);
    }
    const uint32_t group = (static_cast<uint32_t>(request[1]) << 16) |
                           (static_cast<uint32_t>(request[2]) << 8) | request[3];
    if (group == kAllGroups) {
        m_faults.ClearAll();
    } else if (!m_faults.Clear(group)) {
        return Negative(service, nrc::kRequestOutOfRange);
    }
    return Answer({Positive(service)});
}

} // namespace zarnsim::diag
