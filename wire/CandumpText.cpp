#include "wire/CandumpText.h"

#include <cstdio>
#include <cstring>

#include "wire/HexText.h"

namespace {

void CopyData(CandumpFrame& frame, const uint8_t* data, size_t count) {
    frame.length = static_cast<uint8_t>(count);
    std::memcpy(frame.data, data, count);
}

uint32_t Masked(IdentifierFormat format, uint32_t identifier) {
    return identifier &
           (format == IdentifierFormat::Extended ? kMaxExtendedIdentifier : kMaxStdIdentifier);
}

} // namespace

CandumpFrame CandumpFrameOf(const FrameRecord& record) {
    CandumpFrame frame;
    frame.timeStamp = TimeStampOf(record);
    frame.format = FormatOf(record);
    frame.identifier = frame.format == IdentifierFormat::Extended ? ExtendedIdentifierOf(record)
                                                                  : IdentifierOf(record);
    CopyData(frame, DataOf(record), DataByteCountOf(record));
    return frame;
}

CandumpFrame CandumpFrameOf(const ObservedUpdateRecord& record, uint32_t rowIdentifier) {
    CandumpFrame frame;
    frame.timeStamp = TimeStampOf(record);
    frame.format = FormatOf(record);
    frame.identifier = Masked(frame.format, rowIdentifier);
    CopyData(frame, DataOf(record), DataByteCountOf(record));
    return frame;
}

std::string FormatCandumpLogLine(const CandumpFrame& frame, std::string_view interfaceName) {
    char time[32];
    std::snprintf(time, sizeof time, "(%010u.%06u) ",
                  static_cast<unsigned>(frame.timeStamp / 10000),
                  static_cast<unsigned>(frame.timeStamp % 10000 * 100));
    char identifier[16];
    bool extended = frame.format == IdentifierFormat::Extended;
    std::snprintf(identifier, sizeof identifier, extended ? "%08X#" : "%03X#",
                  static_cast<unsigned>(Masked(frame.format, frame.identifier)));
    std::string line = time;
    line.append(interfaceName.data(), interfaceName.size());
    line += ' ';
    line += identifier;
    size_t length = frame.length < kDataFieldSize ? frame.length : kDataFieldSize;
    for (size_t i = 0; i < length; ++i)
        AppendHexByte(line, frame.data[i]);
    line += '\n';
    return line;
}
