// The main dialog's initialisation data: the bus-mode items that the
// framework adds to the combo box when the dialog starts.

#include "DemoModule.h"
#include "ResourceCursor.h"
#include "ui/resource.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The resource type number under which the main dialog's initialisation data is filed.
constexpr int kDialogInitType = 240;
// The value of the CB_ADDSTRING message, which each entry names as the message sent to the combo
// box.
constexpr std::uint16_t kAddString = 0x0403;

struct ExpectedItem {
    int index;
    const char* text;
    // Counts the zero byte, so "Single Wire Low Speed" with 21 characters is stored as 22.
    std::uint32_t length; // with the zero byte
};

static const ExpectedItem kBusModes[] = {
    {0, "Single Wire Low Speed", 22},
    {1, "Single Wire High Speed", 23},
    {2, "Dual Wire Mid Speed", 20},
    {3, "Dual Wire High Speed", 21},
};

void AppendU16(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Entries packed back to back, no padding: id, message, 32-bit length, the
// string and its zero byte; a zero id ends the data.
std::vector<std::uint8_t> ExpectedBytes() {
    std::vector<std::uint8_t> bytes;
    for (const ExpectedItem& item : kBusModes) {
        AppendU16(bytes, IDC_COMBO_MODE);
        AppendU16(bytes, kAddString);
        // The 32-bit length is written as two 16-bit halves, low half first, with the high half
        // written as 0, which holds for lengths below 65536.
        AppendU16(bytes, static_cast<std::uint16_t>(item.length));
        AppendU16(bytes, 0);
        bytes.insert(bytes.end(), item.text, item.text + item.length);
    }
    AppendU16(bytes, 0);
    return bytes;
}

std::vector<std::uint8_t> ActualBytes() {
    const auto block = FindDemoResource(MAKEINTRESOURCEA(kDialogInitType), IDD_MAIN);
    if (!block)
        return {};
    return std::vector<std::uint8_t>(block->data, block->data + block->size);
}

TEST(DialogInit, HoldsTheFourBusModesByteForByte) {
    const std::vector<std::uint8_t> actual = ActualBytes();
    ASSERT_FALSE(actual.empty()) << DemoExecutablePath();
    // Four 8-byte entry heads (id, message, length), the strings with their zero bytes (22 + 23 +
    // 20 + 21 = 86) and the 2-byte closing id: 32 + 86 + 2 = 120.
    EXPECT_EQ(actual.size(), 4u * 8u + 22u + 23u + 20u + 21u + 2u);
    EXPECT_EQ(actual, ExpectedBytes());
}

TEST(DialogInit, ReadsBackAsAddStringEntriesInListOrder) {
    const std::vector<std::uint8_t> bytes = ActualBytes();
    ResourceCursor cursor(bytes.data(), bytes.size());
    for (const ExpectedItem& item : kBusModes) {
        SCOPED_TRACE("item " + std::to_string(item.index));
        EXPECT_EQ(cursor.ReadU16(), IDC_COMBO_MODE);
        EXPECT_EQ(cursor.ReadU16(), kAddString);
        const std::uint32_t length = cursor.ReadU32();
        // Stops this item on a wrong length, since the string loop below would otherwise read into
        // the next entry.
        ASSERT_EQ(length, item.length);
        std::string text;
        for (std::uint32_t i = 0; i < length; ++i)
            text += static_cast<char>(cursor.ReadU8());
        EXPECT_EQ(text, std::string(item.text, item.length));
        // The stored length includes the terminator, so the last byte read must be the zero.
        EXPECT_EQ(text.back(), '\0');
    }
    EXPECT_EQ(cursor.ReadU16(), 0) << "end of data";
    EXPECT_FALSE(cursor.Failed());
    // Nothing may follow the closing zero id.
    EXPECT_EQ(cursor.Remaining(), 0u);
}

} // namespace
