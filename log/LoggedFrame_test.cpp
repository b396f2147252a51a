#include "log/LoggedFrame.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

FrameFields Fields(IdentifierFormat format, uint32_t identifier, std::vector<uint8_t> data,
                   uint32_t timeStamp) {
    FrameFields fields;
    fields.format = format;
    fields.identifier = identifier;
    fields.dataLength = static_cast<uint8_t>(data.size());
    for (size_t i = 0; i < data.size(); ++i)
        fields.data[i] = data[i];
    fields.timeStamp = timeStamp;
    return fields;
}

std::string LogLine(const LoggedFrame& logged, std::string_view interfaceName) {
    std::string text;
    AppendLogLine(text, logged, interfaceName);
    return text;
}

constexpr IdentifierFormat kStd = IdentifierFormat::Standard;
constexpr IdentifierFormat kExt = IdentifierFormat::Extended;

TEST(LoggedFrameTest, FrameRecordLines) {
    struct Case {
        FrameFields fields;
        const char* line;
    };
    const Case kCases[] = {
        {Fields(kStd, 0x10A, {0x01, 0xAB, 0x7F}, 1234567),
         "(0000000123.456700) zarn0 10A#01AB7F\n"},
        {Fields(kStd, 0x001, {}, 0), "(0000000000.000000) zarn0 001#\n"},
        {Fields(kStd, 0x7FF, {0, 1, 2, 3, 4, 5, 6, 0xFF}, 9),
         "(0000000000.000900) zarn0 7FF#00010203040506FF\n"},
        // The whole 29-bit identifier, eight digits, also when it is small.
        {Fields(kExt, 0x18FEF100, {0xDE, 0xAD}, 10000),
         "(0000000001.000000) zarn0 18FEF100#DEAD\n"},
        {Fields(kExt, 0x1FFFFFFF, {0x11}, 0xFFFFFFFF), "(0000429496.729500) zarn0 1FFFFFFF#11\n"},
        {Fields(kExt, 0x123, {}, 10), "(0000000000.001000) zarn0 00000123#\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        FrameRecord record = EncodeFrameRecord(c.fields);
        EXPECT_EQ(LogLine(LoggedFrameOf(record), "zarn0"), c.line);
    }
}

TEST(LoggedFrameTest, DataLengthCodesAboveEightGiveTheEightBytesOfTheRecord) {
    FrameRecord record = EncodeFrameRecord(Fields(kStd, 0x200, {1, 2, 3, 4, 5, 6, 7, 8}, 0));
    record.bytes[frame_record::kFormatAndLength] = 0x0F;
    EXPECT_EQ(LogLine(LoggedFrameOf(record), "can0"),
              "(0000000000.000000) can0 200#0102030405060708\n");
}

TEST(LoggedFrameTest, ObservedUpdatesUnderTheRowsIdentifier) {
    struct Case {
        FrameFields fields;
        uint32_t rowIdentifier;
        const char* line; // null: no frame to log
    };
    const Case kCases[] = {
        {Fields(kStd, 0, {0x01, 0x02}, 20000), 0x300, "(0000000002.000000) zarn0 300#0102\n"},
        // Bits beyond 11 are not part of the registered identifier.
        {Fields(kStd, 0, {}, 0), 0xFFFFFFFF, "(0000000000.000000) zarn0 7FF#\n"},
        // An extended frame matched only the row's 11 bits; the rest of its
        // identifier is not in the record.
        {Fields(kExt, 0, {0xAA}, 15), 0x0CF00400, nullptr},
        {Fields(kExt, 0, {}, 0), 0x300, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line ? c.line : "none");
        ObservedUpdateRecord update = EncodeObservedUpdate(4, c.fields);
        std::optional<LoggedFrame> logged = LoggedFrameOf(update, c.rowIdentifier);
        ASSERT_EQ(logged.has_value(), c.line != nullptr);
        if (logged) {
            EXPECT_EQ(LogLine(*logged, "zarn0"), c.line);
        }
    }
}

} // namespace
