#include "log/LoggedFrame.h"

#include <cstring>

#include "candump/CandumpLine.h"

namespace {

void CopyData(CanFrame& frame, const uint8_t* data, size_t count) {
    frame.length = static_cast<uint8_t>(count);
    std::memcpy(frame.data.data(), data, count);
}

} // namespace

LoggedFrame LoggedFrameOf(const FrameRecord& record) {
    LoggedFrame logged;
    logged.timeStamp = TimeStampOf(record);
    logged.timeNs = NsOfTimeStamp(logged.timeStamp);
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
    logged.timeStamp = TimeStampOf(record);
    logged.timeNs = NsOfTimeStamp(logged.timeStamp);
    logged.frame.format = IdentifierFormat::Standard;
    logged.frame.id = MaskedIdentifier(IdentifierFormat::Standard, rowIdentifier);
    CopyData(logged.frame, DataOf(record), DataByteCountOf(record));
    return logged;
}

void AppendLogLine(std::string& text, const LoggedFrame& logged, std::string_view interfaceName) {
    AppendCandumpLine(text, logged.timeNs, interfaceName, logged.frame);
    text += '\n';
}
