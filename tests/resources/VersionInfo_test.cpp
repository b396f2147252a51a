// The version block of the demo executable, read as Windows Explorer reads it.

#include "DemoModule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ExpectedString {
    const char* key;
    const char* value;
};

static const ExpectedString kStrings[] = {
    {"CompanyName", ""},
    {"FileDescription", "ZarnAPI Demo MFC Application"},
    {"FileVersion", "1, 0, 0, 1"},
    {"InternalName", "ZarnAPI Demo"},
    {"LegalTrademarks", ""},
    {"OriginalFilename", "ZarnAPI Demo.EXE"},
    {"ProductName", "ZarnAPI Demo Application"},
    {"ProductVersion", "1, 0, 0, 1"},
};

std::vector<char> VersionInfo() {
    const std::string path = DemoExecutablePath();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (size == 0)
        return {};
    std::vector<char> info(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, info.data()))
        return {};
    return info;
}

TEST(VersionInfo, FixedPartGivesVersionOneZeroZeroOneForAWindowsApp) {
    std::vector<char> info = VersionInfo();
    ASSERT_FALSE(info.empty()) << DemoExecutablePath();
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &size));
    ASSERT_EQ(size, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed->dwFileFlags, 0u);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileSubtype, 0u);
}

TEST(VersionInfo, StringTableHoldsEveryKey) {
    std::vector<char> info = VersionInfo();
    ASSERT_FALSE(info.empty());
    for (const ExpectedString& expected : kStrings) {
        SCOPED_TRACE(expected.key);
        const std::string query = std::string("\\StringFileInfo\\040904B0\\") + expected.key;
        char* value = nullptr;
        UINT length = 0;
        ASSERT_TRUE(
            VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length));
        const std::string text = length > 0 && value ? std::string(value) : std::string();
        EXPECT_EQ(text, expected.value);
    }
}

TEST(VersionInfo, TranslationIsUsEnglishUnicode) {
    std::vector<char> info = VersionInfo();
    ASSERT_FALSE(info.empty());
    WORD* pairs = nullptr;
    UINT size = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&pairs), &size));
    ASSERT_EQ(size, 2 * sizeof(WORD));
    EXPECT_EQ(pairs[0], 0x0409);
    EXPECT_EQ(pairs[1], 1200);
}

} // namespace
