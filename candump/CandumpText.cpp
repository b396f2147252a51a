/*
 * Turns frame records and observed updates into CandumpFrame values and prints those as candump
 * log lines. CandumpFrameOf reads time stamp, format, identifier and data out of a record through
 * its accessor functions. FormatCandumpLogLine converts the 100 us time stamp to microseconds, has
 * AppendCandumpHead write the time, interface and identifier, then appends the data bytes and a
 * newline.
 */
#include "candump/CandumpText.h"

#include <cstdio>
#include <cstring>

#include "base/HexText.h"

namespace {

void CopyData(CandumpFrame& frame, const uint8_t* data, size_t count) {
    // count must not exceed kDataFieldSize, the size of frame.data, or memcpy writes past the
    // array.
    frame.length = static_cast<uint8_t>(count);
    std::memcpy(frame.data, data, count);
}

uint32_t Masked(IdentifierFormat format, uint32_t identifier) {
    // The largest identifiers serve as bit masks, dropping higher bits, so 0xFFFFFFFF becomes
    // 0x7FF or 0x1FFFFFFF.
    return identifier &
           (format == IdentifierFormat::Extended ? kMaxExtendedIdentifier : kMaxStdIdentifier);
}

} // namespace

CandumpFrame CandumpFrameOf(const FrameRecord& record) {
    CandumpFrame frame;
    frame.timeStamp = TimeStampOf(record);
    frame.format = FormatOf(record);
    // Left unmasked here; AppendCandumpHead masks it when printing.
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
    std::string line;
    // Widened to 64 bits before the multiply, since 0xFFFFFFFF × 100 does not fit in 32. Time
    // stamp 1234567 gives 123456700 us, printed as 0000000123.456700.
    AppendCandumpHead(line, uint64_t{frame.timeStamp} * 100, interfaceName, frame.format,
                      frame.identifier);
    // A length above kDataFieldSize is clamped, so the loop reads only inside frame.data.
    size_t length = frame.length < kDataFieldSize ? frame.length : kDataFieldSize;
    for (size_t i = 0; i < length; ++i)
        AppendHexByte(line, frame.data[i]);
    line += '\n';
    return line;
}

void AppendCandumpHead(std::string& line, uint64_t microseconds, std::string_view interfaceName,
                       IdentifierFormat format, uint32_t identifier) {
    char time[48];
    std::snprintf(time, sizeof time, "(%010llu.%06llu) ",
                  static_cast<unsigned long long>(microseconds / 1000000),
                  static_cast<unsigned long long>(microseconds % 1000000));
    line += time;
    line.append(interfaceName.data(), interfaceName.size());
    line += ' ';
    char text[16];
    std::snprintf(text, sizeof text, format == IdentifierFormat::Extended ? "%08X#" : "%03X#",
                  static_cast<unsigned>(Masked(format, identifier)));
    line += text;
}
