#include "monitor/LoggedFrame.h"

#include <cstring>

#include "candump/CandumpLine.h"

namespace {

constexpr uint64_t kNsPerTimeStamp = 100000; // 100 us

void CopyData(CanFrame& frame, const uint8_t* data, size_t count) {
    frame.length = static_cast<uint8_t>(count);
    std::memcpy(frame.data.data(), data, count);
}

} // namespace

LoggedFrame LoggedFrameOf(const FrameRecord& record) {
    LoggedFrame logged;
    logged.timeNs = uint64_t{TimeStampOf(record)} * kNsPerTimeStamp;
    logged.frame.format = FormatOf(record);
    logged.frame.id = logged.frame.format == IdentifierFormat::Extended
                          ? ExtendedIdentifierOf(record)
                          : IdentifierOf(record);
    CopyData(logged.frame, DataOf(record), DataByteCountOf(record));
    return logged;
}

std::optional<LoggedFrame> LoggedFrameOf(const ObservedUpdateRecord& record,
                                         uint32_t rowIdentifier) {
    if (FormatOf(record) == IdentifierFormat::Extended)
        return std::nullopt;
    LoggedFrame logged;
    logged.timeNs = uint64_t{TimeStampOf(record)} * kNsPerTimeStamp;
    logged.frame.format = IdentifierFormat::Standard;
    logged.frame.id = MaskedIdentifier(IdentifierFormat::Standard, rowIdentifier);
    CopyData(logged.frame, DataOf(record), DataByteCountOf(record));
    return logged;
}

bool SameFrame(const LoggedFrame& a, const LoggedFrame& b) {
    return a.timeNs == b.timeNs && a.frame.format == b.frame.format && a.frame.id == b.frame.id &&
           a.frame.remote == b.frame.remote && a.frame.length == b.frame.length &&
           std::memcmp(a.frame.data.data(), b.frame.data.data(), a.frame.length) == 0;
}

void AppendLogLine(std::string& text, const LoggedFrame& logged, std::string_view interfaceName) {
    AppendCandumpLine(text, logged.timeNs, interfaceName, logged.frame);
    text += '\n';
}
