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

LoggedFrame LoggedFrameOf(const ObservedUpdateRecord& record, uint32_t rowIdentifier) {
    LoggedFrame logged;
    logged.timeNs = uint64_t{TimeStampOf(record)} * kNsPerTimeStamp;
    logged.frame.format = FormatOf(record);
    logged.frame.id = MaskedIdentifier(logged.frame.format, rowIdentifier);
    CopyData(logged.frame, DataOf(record), DataByteCountOf(record));
    return logged;
}

void AppendLogLine(std::string& text, const LoggedFrame& logged, std::string_view interfaceName) {
    AppendCandumpLine(text, logged.timeNs, interfaceName, logged.frame);
    text += '\n';
}
