// Reads a dialog template resource, classic (DIALOG) or extended (DIALOGEX),
// into plain fields, so that tests can compare it with the expected layout.
//
// Strings come back narrowed to 8 bits. A name field given by number reads as
// "#n" (the icon of a static icon control: "#128"); an absent menu or window
// class reads as "". A control class given as a predefined atom reads as its
// name: 0x80 -> "Button", 0x81 -> "Edit", 0x82 -> "Static", 0x83 -> "ListBox",
// 0x84 -> "ScrollBar", 0x85 -> "ComboBox".
//
// Returns std::nullopt when the block is shorter than its contents claim.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct DialogControl {
    std::uint32_t helpId = 0; // always 0 in a classic template
    std::uint32_t exStyle = 0;
    std::uint32_t style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    int id = 0; // sign-extended: 0xFFFF in a classic template reads as -1
    std::string windowClass;
    std::string text;
    std::size_t creationDataSize = 0;
};

enum class DialogFormat { Classic, Extended };

struct DialogTemplate {
    DialogFormat format = DialogFormat::Classic;
    std::uint32_t helpId = 0;
    std::uint32_t exStyle = 0;
    std::uint32_t style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string menu;
    std::string windowClass;
    std::string caption;
    // Present when the style carries DS_SETFONT; weight, italic and charset
    // only in an extended template.
    int pointSize = 0;
    int weight = 0;
    int italic = 0;
    int charset = 0;
    std::string typeface;
    std::vector<DialogControl> controls;
};

std::optional<DialogTemplate> ParseDialogTemplate(const std::uint8_t* data, std::size_t size);
