// The About box template as built into the demo executable.

#include "DemoModule.h"
#include "DialogTemplate.h"
#include "ui/resource.h"

#include <gtest/gtest.h>

namespace {

// The expected row for the icon gives its text as "#128" and the template is looked up by
// IDD_ABOUTBOX, so both numbers are pinned here; a renumbered header would make those rows compare
// against the wrong resource.
static_assert(IDD_ABOUTBOX == 100 && IDR_MAINFRAME == 128);

struct ExpectedControl {
    int id;
    const char* windowClass;
    const char* text; // "#128": the icon resource 128
    int x, y, cx, cy;
    DWORD furtherStyles; // besides WS_CHILD | WS_VISIBLE
};

// clang-format off
static const ExpectedControl kAboutControls[] = {
    // id         class     text                        x    y   cx   cy  further styles
    {IDC_STATIC,  "Static", "#128",                     11,  17, 20,  20, SS_ICON},
    {IDC_STATIC,  "Static", "ZarnAPI Demo Version 3.0", 40,  10, 119, 8,  SS_LEFT | SS_NOPREFIX | WS_GROUP},
    {IDOK,        "Button", "OK",                       178, 7,  50,  14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
};
// clang-format on

std::optional<DialogTemplate> AboutDialog() {
    // Gives std::nullopt both when the executable or the dialog resource cannot be found and when
    // the template is shorter than its contents claim.
    const auto block = FindDemoResource(RT_DIALOG, IDD_ABOUTBOX);
    if (!block)
        return std::nullopt;
    return ParseDialogTemplate(block->data, block->size);
}

TEST(AboutDialog, IsAClassicTemplateWithItsWindow) {
    const auto dialog = AboutDialog();
    ASSERT_TRUE(dialog) << DemoExecutablePath();
    // Classic means the template's second word is not 0xFFFF, so the fields come in DIALOG order
    // and there is no help id, weight, italic or charset.
    EXPECT_EQ(dialog->format, DialogFormat::Classic);
    EXPECT_EQ(dialog->style,
              static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT));
    EXPECT_EQ(dialog->exStyle, 0u);
    EXPECT_EQ(dialog->caption, "About ZarnAPI Demo");
    // Both read back as "" because their name fields hold the single word 0x0000.
    EXPECT_EQ(dialog->menu, "");
    EXPECT_EQ(dialog->windowClass, "");
    EXPECT_EQ(dialog->x, 0);
    EXPECT_EQ(dialog->y, 0);
    EXPECT_EQ(dialog->cx, 235);
    EXPECT_EQ(dialog->cy, 55);
    // The font fields are only read because DS_SETFONT is part of the style checked above.
    EXPECT_EQ(dialog->typeface, "MS Sans Serif");
    EXPECT_EQ(dialog->pointSize, 8);
}

TEST(AboutDialog, HasIconTextAndOkInOrder) {
    const auto dialog = AboutDialog();
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->controls.size(), std::size(kAboutControls));
    for (std::size_t i = 0; i < std::size(kAboutControls); ++i) {
        const ExpectedControl& expected = kAboutControls[i];
        const DialogControl& actual = dialog->controls[i];
        SCOPED_TRACE("control " + std::to_string(i));
        EXPECT_EQ(actual.id, expected.id);
        // Class names are compared without regard to case, since the system matches window classes
        // that way.
        EXPECT_EQ(_stricmp(actual.windowClass.c_str(), expected.windowClass), 0)
            << actual.windowClass;
        EXPECT_EQ(actual.text, expected.text);
        EXPECT_EQ(actual.x, expected.x);
        EXPECT_EQ(actual.y, expected.y);
        EXPECT_EQ(actual.cx, expected.cx);
        EXPECT_EQ(actual.cy, expected.cy);
        // The style must match exactly, so any bit beyond WS_CHILD, WS_VISIBLE and the row's
        // further styles fails the row.
        EXPECT_EQ(actual.style, WS_CHILD | WS_VISIBLE | expected.furtherStyles);
        EXPECT_EQ(actual.exStyle, 0u);
        EXPECT_EQ(actual.creationDataSize, 0u);
    }
}

} // namespace
