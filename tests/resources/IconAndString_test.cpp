// The application icon and the About item's menu string.

#include "DemoModule.h"
#include "ResourceCursor.h"
#include "ui/resource.h"

#include <gtest/gtest.h>

namespace {

// The menu-string test loads by this number, so a renumbered header would load a different string.
static_assert(IDS_ABOUTBOX == 101);

constexpr int kSide = 32;
constexpr int kColours = 16;
constexpr int kBitsPerPixel = 4;
constexpr std::size_t kHeaderSize = 40;
constexpr std::size_t kPaletteSize = kColours * 4;
// 32 x 32 pixels at 4 bits each: 1024 * 4 / 8 = 512 bytes.
constexpr std::size_t kColourBitmapSize = kSide * kSide * kBitsPerPixel / 8;
// One bit per pixel gives 32 bits = 4 bytes per row, already a multiple of 4, so 32 rows make 128
// bytes.
constexpr std::size_t kMaskSize = kSide * kSide / 8; // rows of 32 bits
// 40 + 64 + 512 + 128 = 744 bytes for the whole icon image.
constexpr std::size_t kImageSize = kHeaderSize + kPaletteSize + kColourBitmapSize + kMaskSize;

struct GroupEntry {
    int width, height, colours, planes, bitCount;
    std::uint32_t bytes;
    int imageId;
};

// The icon group's header and its entries; cursor failure shows in count 0.
std::vector<GroupEntry> IconGroup() {
    const auto block = FindDemoResource(RT_GROUP_ICON, IDR_MAINFRAME);
    if (!block)
        return {};
    ResourceCursor cursor(block->data, block->size);
    // The icon group header is a reserved word that must be 0, a type that is 1 for icons, and the
    // number of entries.
    const std::uint16_t reserved = cursor.ReadU16();
    const std::uint16_t type = cursor.ReadU16();
    const std::uint16_t count = cursor.ReadU16();
    if (reserved != 0 || type != 1)
        return {};
    std::vector<GroupEntry> entries;
    // Each entry is 14 bytes: width, height, colour count, a reserved byte, planes, bit count,
    // image size and the resource number of the image.
    for (int i = 0; i < count; ++i) {
        GroupEntry entry{};
        entry.width = cursor.ReadU8();
        entry.height = cursor.ReadU8();
        entry.colours = cursor.ReadU8();
        cursor.ReadU8(); // reserved
        entry.planes = cursor.ReadU16();
        entry.bitCount = cursor.ReadU16();
        entry.bytes = cursor.ReadU32();
        entry.imageId = cursor.ReadU16();
        entries.push_back(entry);
    }
    // A short block or bytes left over both give an empty result, which the tests report as a
    // wrong entry count.
    if (cursor.Failed() || cursor.Remaining() != 0)
        return {};
    return entries;
}

TEST(Icon, GroupHasOneImageOf32By32In16Colours) {
    const std::vector<GroupEntry> group = IconGroup();
    ASSERT_EQ(group.size(), 1u) << DemoExecutablePath();
    EXPECT_EQ(group[0].width, kSide);
    EXPECT_EQ(group[0].height, kSide);
    EXPECT_EQ(group[0].colours, kColours);
    EXPECT_EQ(group[0].planes, 1);
    EXPECT_EQ(group[0].bitCount, kBitsPerPixel);
    EXPECT_EQ(group[0].bytes, kImageSize);
}

TEST(Icon, ImageIsA4BitBitmapFollowedByItsMask) {
    const std::vector<GroupEntry> group = IconGroup();
    ASSERT_EQ(group.size(), 1u);
    // The entry's imageId names the RT_ICON resource that holds the bitmap itself.
    const auto image = FindDemoResource(RT_ICON, group[0].imageId);
    ASSERT_TRUE(image);
    // The size leaves room for exactly one 1-bit mask after the colour bitmap.
    ASSERT_EQ(image->size, kImageSize);

    ResourceCursor header(image->data, image->size);
    EXPECT_EQ(header.ReadU32(), kHeaderSize);
    EXPECT_EQ(header.ReadU32(), static_cast<std::uint32_t>(kSide));
    EXPECT_EQ(header.ReadU32(), static_cast<std::uint32_t>(2 * kSide)) << "colour bitmap and mask";
    EXPECT_EQ(header.ReadU16(), 1);
    EXPECT_EQ(header.ReadU16(), kBitsPerPixel);
    EXPECT_EQ(header.ReadU32(), static_cast<std::uint32_t>(BI_RGB));

    // Some pixels are see-through and some are not: the mask is in use.
    const std::uint8_t* mask = image->data + kImageSize - kMaskSize;
    std::size_t transparent = 0;
    for (std::size_t i = 0; i < kMaskSize; ++i) {
        for (int bit = 0; bit < 8; ++bit)
            transparent += (mask[i] >> bit) & 1u;
    }
    EXPECT_GT(transparent, 0u);
    // All 1024 bits set would make the whole icon see-through.
    EXPECT_LT(transparent, static_cast<std::size_t>(kSide * kSide));
}

TEST(Icon, SystemBuildsAnIconFromTheImage) {
    const std::vector<GroupEntry> group = IconGroup();
    ASSERT_EQ(group.size(), 1u);
    const auto image = FindDemoResource(RT_ICON, group[0].imageId);
    ASSERT_TRUE(image);
    HICON icon =
        CreateIconFromResourceEx(const_cast<PBYTE>(image->data), static_cast<DWORD>(image->size),
                                 TRUE, 0x00030000, kSide, kSide, LR_DEFAULTCOLOR);
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_TRUE(info.fIcon);
    EXPECT_NE(info.hbmMask, nullptr);
    // GetIconInfo returns its own bitmaps, which the caller deletes along with the icon.
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    DestroyIcon(icon);
}

TEST(MenuString, AboutItemTextWithMnemonicA) {
    ASSERT_NE(DemoModule(), nullptr) << DemoExecutablePath();
    char text[128] = {};
    // LoadStringA returns the count of characters copied without the terminator, and that count
    // builds the string that is compared.
    const int length = LoadStringA(DemoModule(), IDS_ABOUTBOX, text, sizeof text);
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), "&About ZarnAPI Demo...");
}

} // namespace
