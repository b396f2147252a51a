#include "zarnapi/FrameRecords.h"

#include <gtest/gtest.h>

namespace {

FrameRecord FrameWith(uint8_t direction, uint8_t formatAndLength, uint8_t byte2, uint8_t byte3) {
    FrameRecord frame{};
    frame.bytes[0] = direction;
    frame.bytes[1] = formatAndLength;
    frame.bytes[2] = byte2;
    frame.bytes[3] = byte3;
    return frame;
}

struct FormatLengthCase {
    uint8_t byte;
    IdentifierFormat format;
    uint8_t dataLengthCode;
    size_t dataBytes;
};

const FormatLengthCase kFormatLengthCases[] = {
    {0x88, IdentifierFormat::Extended, 8, 8},  {0x03, IdentifierFormat::Standard, 3, 3},
    {0x73, IdentifierFormat::Standard, 3, 3}, // bits 4-6 not read
    {0x00, IdentifierFormat::Standard, 0, 0},  {0x80, IdentifierFormat::Extended, 0, 0},
    {0x09, IdentifierFormat::Standard, 9, 8}, // codes above 8 stop at the data field
    {0x8F, IdentifierFormat::Extended, 15, 8},
};

TEST(FrameRecordsTest, FormatAndLengthByteOfBothRecords) {
    for (const FormatLengthCase& c : kFormatLengthCases) {
        const FrameRecord frame = FrameWith(0, c.byte, 0, 0);
        EXPECT_EQ(FormatOf(frame), c.format) << std::hex << int{c.byte};
        EXPECT_EQ(DataLengthCodeOf(frame), c.dataLengthCode) << std::hex << int{c.byte};
        EXPECT_EQ(DataByteCountOf(frame), c.dataBytes) << std::hex << int{c.byte};

        ObservedUpdateRecord update{};
        update.bytes[1] = c.byte;
        EXPECT_EQ(FormatOf(update), c.format) << std::hex << int{c.byte};
        EXPECT_EQ(DataLengthCodeOf(update), c.dataLengthCode) << std::hex << int{c.byte};
        EXPECT_EQ(DataByteCountOf(update), c.dataBytes) << std::hex << int{c.byte};
    }
}

struct DirectionCase {
    uint8_t byte;
    FrameDirection direction;
};

const DirectionCase kDirectionCases[] = {
    {0x00, FrameDirection::Received},
    {0x04, FrameDirection::Transmitted},
    {0xFB, FrameDirection::Received}, // every bit but bit 2
    {0xFF, FrameDirection::Transmitted},
};

TEST(FrameRecordsTest, DirectionIsBit2) {
    for (const DirectionCase& c : kDirectionCases) {
        EXPECT_EQ(DirectionOf(FrameWith(c.byte, 0, 0, 0)), c.direction) << std::hex << int{c.byte};
    }
}

struct IdentifierCase {
    uint8_t byte2;
    uint8_t byte3;
    uint8_t formatAndLength;
    uint32_t identifier;
};

const IdentifierCase kIdentifierCases[] = {
    {0x21, 0x40, 0x03, 0x10A}, {0x21, 0x40, 0x83, 0x10A}, // extended format: the same 11-bit value
    {0x00, 0x20, 0x00, 0x001}, {0xFF, 0xE0, 0x00, 0x7FF}, {0x21, 0x5F, 0x00, 0x10A},
};

TEST(FrameRecordsTest, IdentifierFromBytes2And3Only) {
    for (const IdentifierCase& c : kIdentifierCases) {
        FrameRecord frame = FrameWith(0, c.formatAndLength, c.byte2, c.byte3);
        EXPECT_EQ(IdentifierOf(frame), c.identifier);
        frame.bytes[4] = 0xFF; // bytes 4 and 5 never change it
        frame.bytes[5] = 0xFF;
        EXPECT_EQ(IdentifierOf(frame), c.identifier);
    }
}

TEST(FrameRecordsTest, FieldsOfAFrameRecord) {
    FrameRecord frame{};
    for (uint8_t i = 0; i < 18; ++i) {
        frame.bytes[i] = static_cast<uint8_t>(0xA0 + i);
    }
    EXPECT_EQ(TimeStampOf(frame), 0xB1B0AFAEu); // bytes 14-17, little-endian
    EXPECT_EQ(DataOf(frame), frame.bytes + 6);
    EXPECT_EQ(DataOf(frame)[7], 0xAD);
}

TEST(FrameRecordsTest, FieldsOfAnObservedUpdateRecord) {
    ObservedUpdateRecord update{};
    for (uint8_t i = 0; i < 14; ++i) {
        update.bytes[i] = static_cast<uint8_t>(0x10 + i);
    }
    EXPECT_EQ(RowIndexOf(update), 0x10);
    EXPECT_EQ(TimeStampOf(update), 0x1D1C1B1Au); // bytes 10-13
    EXPECT_EQ(DataOf(update), update.bytes + 2);
    EXPECT_EQ(DataOf(update)[0], 0x12);
}

} // namespace

namespace {

FrameFields Fields(FrameDirection direction, IdentifierFormat format, uint32_t identifier,
                   uint8_t dataLength, uint32_t timeStamp) {
    FrameFields fields;
    fields.direction = direction;
    fields.format = format;
    fields.identifier = identifier;
    fields.dataLength = dataLength;
    for (uint8_t i = 0; i < kDataFieldSize; ++i)
        fields.data[i] = static_cast<uint8_t>(0xA0 + i);
    fields.timeStamp = timeStamp;
    return fields;
}

// What the encoders write, the accessors read back: the writer and reader of the
// online data share these records.
TEST(FrameRecordsTest, EncodedFieldsReadBack) {
    struct Case {
        const char* name;
        FrameFields fields;
        uint32_t shownIdentifier;
        uint8_t dataLengthCode;
    };
    const Case cases[] = {
        {"standard received",
         Fields(FrameDirection::Received, IdentifierFormat::Standard, 0x10A, 3, 1234567), 0x10A, 3},
        {"standard transmitted",
         Fields(FrameDirection::Transmitted, IdentifierFormat::Standard, 0x7FF, 8, 0), 0x7FF, 8},
        {"standard above 11 bits keeps the low 11",
         Fields(FrameDirection::Received, IdentifierFormat::Standard, 0x1234, 0, 1), 0x234, 0},
        {"extended: top eleven bits shown",
         Fields(FrameDirection::Received, IdentifierFormat::Extended, 0x18FEF100, 8, 0xFFFFFFFF),
         0x63F, 8},
        {"data length above 8 written as 8",
         Fields(FrameDirection::Received, IdentifierFormat::Standard, 0x200, 12, 5), 0x200, 8},
    };
    for (const Case& c : cases) {
        const FrameRecord frame = EncodeFrameRecord(c.fields);
        EXPECT_EQ(DirectionOf(frame), c.fields.direction) << c.name;
        EXPECT_EQ(FormatOf(frame), c.fields.format) << c.name;
        EXPECT_EQ(IdentifierOf(frame), c.shownIdentifier) << c.name;
        EXPECT_EQ(DataLengthCodeOf(frame), c.dataLengthCode) << c.name;
        EXPECT_EQ(TimeStampOf(frame), c.fields.timeStamp) << c.name;
        EXPECT_EQ(DataOf(frame)[7], 0xA7) << c.name;
        // Braced: EXPECT_EQ is an if-else inside, and GCC warns of the else.
        if (c.fields.format == IdentifierFormat::Extended) {
            EXPECT_EQ(ExtendedIdentifierOf(frame), c.fields.identifier) << c.name;
        }

        const ObservedUpdateRecord update = EncodeObservedUpdate(7, c.fields);
        EXPECT_EQ(RowIndexOf(update), 7) << c.name;
        EXPECT_EQ(FormatOf(update), c.fields.format) << c.name;
        EXPECT_EQ(DataLengthCodeOf(update), c.dataLengthCode) << c.name;
        EXPECT_EQ(TimeStampOf(update), c.fields.timeStamp) << c.name;
        EXPECT_EQ(DataOf(update)[0], 0xA0) << c.name;
    }
}

TEST(FrameRecordsTest, ExtendedIdentifierIsCarriedMostSignificantByteFirst) {
    const FrameRecord frame = EncodeFrameRecord(
        Fields(FrameDirection::Received, IdentifierFormat::Extended, 0x18FEF100, 0, 0));
    EXPECT_EQ(frame.bytes[2], 0xC7);
    EXPECT_EQ(frame.bytes[3], 0xF7);
    EXPECT_EQ(frame.bytes[4], 0x88);
    EXPECT_EQ(frame.bytes[5], 0x00);
}

// The examples of the header, and the wrap of the 32-bit count.
TEST(FrameRecordsTest, TimeStampsCountHundredMicroseconds) {
    struct Case {
        uint64_t ns;
        uint32_t timeStamp;
        uint64_t backNs;
    };
    const Case kCases[] = {
        {0, 0, 0},
        {99999, 0, 0}, // cut, not rounded
        {100000, 1, 100000},
        {123456789000, 1234567, 123456700000},
        {429496729500000, 0xFFFFFFFF, 429496729500000},
        {429496729600000, 0, 0}, // 2^32 units later the count starts again
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.ns);
        EXPECT_EQ(TimeStampOfNs(c.ns), c.timeStamp);
        EXPECT_EQ(NsOfTimeStamp(c.timeStamp), c.backNs);
    }
}

} // namespace
