/*
 * Checks the row-text helpers against tables of inputs and the exact strings expected, streaming
 * each input into the failure message. The cases sit at the edges of each format: time stamps that
 * cut a partial millisecond or wrap past a day, identifiers shorter and longer than three digits,
 * and byte counts past the 8-byte data field. It also checks whole rows built from test frames and
 * updates.
 */
#include "monitor/RowText.h"

#include "monitor/OnlineBufferBuilder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TimeCase {
    uint32_t timeStamp;
    const char* text;
};

// 0x7FFFFFFF and 0x80000000 differ by one unit, yet both give 214748364 milliseconds, so their
// texts match. 0xFFFFFFFF gives 119 hours, shown as 23.
const TimeCase kTimeCases[] = {
    {0, "00:00:00.000"},          {9, "00:00:00.000"}, // the last tenth of a millisecond is cut
    {10, "00:00:00.001"},         {9999, "00:00:00.999"},       {10000, "00:00:01.000"},
    {1234567, "00:02:03.456"},    {123456789, "03:25:45.678"},  {863999999, "23:59:59.999"},
    {864000000, "00:00:00.000"}, // whole days dropped
    {864000010, "00:00:00.001"},  {0x7FFFFFFF, "11:39:08.364"}, {0x80000000, "11:39:08.364"},
    {0xFFFFFFFF, "23:18:16.729"},
};

TEST(RowTextTest, TimeTexts) {
    for (const TimeCase& c : kTimeCases) {
        EXPECT_EQ(TimeText(c.timeStamp), c.text) << c.timeStamp;
    }
}

struct IdentifierCase {
    uint32_t identifier;
    const char* text;
};

// Padding only reaches three digits, so 0xA becomes 00A while 0x1234 keeps all four of its digits.
const IdentifierCase kIdentifierCases[] = {
    {0x10A, "10A"},
    {0x001, "001"},
    {0x0, "000"},
    {0xA, "00A"},
    {0x7FF, "7FF"},
    {0x1234, "1234"},
    {0x23456789, "23456789"},
    {0xFFFFFFFF, "FFFFFFFF"},
};

TEST(RowTextTest, IdentifierTexts) {
    for (const IdentifierCase& c : kIdentifierCases) {
        EXPECT_EQ(IdentifierText(c.identifier), c.text) << std::hex << c.identifier;
    }
}

TEST(RowTextTest, FormatAndDirectionTexts) {
    EXPECT_STREQ(FormatText(IdentifierFormat::Standard), "STD");
    EXPECT_STREQ(FormatText(IdentifierFormat::Extended), "XTD");
    EXPECT_STREQ(DirectionText(FrameDirection::Received), "Rx");
    EXPECT_STREQ(DirectionText(FrameDirection::Transmitted), "Tx");
}

struct DataCase {
    size_t count;
    const char* text;
};

// The data field is followed by bytes that must never show.
const uint8_t kDataAndBeyond[12] = {0x01, 0xAB, 0x7F, 0x00, 0xFF, 0x10,
                                    0x9C, 0xE5, 0x99, 0x99, 0x99, 0x99};

// Every byte past the eighth is 0x99, so a count above 8 that slipped past the clamp would end the
// text with 99. That is why counts 9 and 15 must give the same text as count 8.
const DataCase kDataCases[] = {
    {0, ""},
    {1, "01  "},
    {3, "01  AB  7F  "},
    {8, "01  AB  7F  00  FF  10  9C  E5  "},
    {9, "01  AB  7F  00  FF  10  9C  E5  "},
    {15, "01  AB  7F  00  FF  10  9C  E5  "},
};

TEST(RowTextTest, DataTexts) {
    for (const DataCase& c : kDataCases) {
        EXPECT_EQ(DataText(kDataAndBeyond, c.count), c.text) << c.count;
    }
}

struct FrameRowCase {
    FrameRecord frame;
    FrameRowTexts texts;
};

TEST(RowTextTest, FrameRowTexts) {
    // By the expected texts, 0x83 yields XTD where 0x73 does not, and the low four bits of the
    // second argument set the byte count (3, 3 and 15). The boolean selects Tx, and the data bytes
    // count up from the last argument.
    FrameRecord extended = MakeTestFrame(0x10A, 0x83, 1234567, true, 0x01);
    FrameRecord standard = MakeTestFrame(0x001, 0x73, 0, false, 0xAB);
    FrameRecord longCode = MakeTestFrame(0x7FF, 0x0F, 0xFFFFFFFF, false, 0xF8);
    const FrameRowCase cases[] = {
        {extended, {"00:02:03.456", "10A", "XTD", "Tx", "01  02  03  "}},
        {standard, {"00:00:00.000", "001", "STD", "Rx", "AB  AC  AD  "}},
        // Code 15: the 8 data bytes and not the time stamp after them.
        {longCode, {"23:18:16.729", "7FF", "STD", "Rx", "F8  F9  FA  FB  FC  FD  FE  FF  "}},
    };
    for (const FrameRowCase& c : cases) {
        const FrameRowTexts texts = MakeFrameRowTexts(c.frame);
        EXPECT_EQ(texts.time, c.texts.time);
        EXPECT_EQ(texts.identifier, c.texts.identifier);
        EXPECT_EQ(texts.format, c.texts.format);
        EXPECT_EQ(texts.direction, c.texts.direction);
        EXPECT_EQ(texts.data, c.texts.data);
    }
}

TEST(RowTextTest, ObservedRowTexts) {
    struct Case {
        ObservedUpdateRecord update;
        ObservedRowTexts texts;
    };
    // 0x0C asks for 12 bytes and gets 8, and its time stamp 9 cuts to zero. 0x00 gives an empty
    // data text, and 864000000, one whole day, wraps to midnight.
    const Case cases[] = {
        {MakeTestUpdate(7, 0x88, 10, 0x01),
         {"00:00:00.001", "XTD", "01  02  03  04  05  06  07  08  "}},
        {MakeTestUpdate(0, 0x00, 864000000, 0x01), {"00:00:00.000", "STD", ""}},
        {MakeTestUpdate(0, 0x0C, 9, 0xC0),
         {"00:00:00.000", "STD", "C0  C1  C2  C3  C4  C5  C6  C7  "}},
    };
    for (const Case& c : cases) {
        const ObservedRowTexts texts = MakeObservedRowTexts(c.update);
        EXPECT_EQ(texts.time, c.texts.time);
        EXPECT_EQ(texts.format, c.texts.format);
        EXPECT_EQ(texts.data, c.texts.data);
    }
}

// The parse writes the identifier in full, as a frame's (FFFFFFFF is no
// 11-bit identifier, and a row may still show it).
TEST(RowTextTest, NewObservedRowTexts) {
    struct Case {
        uint32_t identifier;
        NewObservedRowTexts texts;
    };
    // Format and direction are fixed, so across these cases only the identifier column varies,
    // from the padded 00A to the full eight digits.
    const Case cases[] = {
        {0x10A, {"10A", "STD", "Rx"}},
        {0xA, {"00A", "STD", "Rx"}},
        {0x23456789, {"23456789", "STD", "Rx"}},
        {0xFFFFFFFF, {"FFFFFFFF", "STD", "Rx"}},
    };
    for (const Case& c : cases) {
        const NewObservedRowTexts texts = MakeNewObservedRowTexts(c.identifier);
        EXPECT_EQ(texts.identifier, c.texts.identifier) << c.identifier;
        EXPECT_EQ(texts.format, c.texts.format) << c.identifier;
        EXPECT_EQ(texts.direction, c.texts.direction) << c.identifier;
    }
}

} // namespace
