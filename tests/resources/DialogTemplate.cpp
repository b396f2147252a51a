/*
 * Parses a dialog template by walking it front to back with a ResourceCursor. A separate probe
 * tells classic from extended by the second word. The header is then read in that format's field
 * order, the font block only when DS_SETFONT is set, and then each control through ReadControl. A
 * cursor failure at the end turns the result into std::nullopt instead of a partial template.
 */
#include "DialogTemplate.h"

#include "ResourceCursor.h"

namespace {

constexpr std::uint32_t kSetFontStyle = 0x40;        // DS_SETFONT
constexpr std::uint16_t kExtendedSignature = 0xFFFF; // second word of DIALOGEX

struct ClassAtom {
    const char* ordinal;
    const char* name;
};

// Predefined control classes are stored as atoms 0x80 to 0x85, which NameOrOrdinal renders as
// "#128" to "#133".
static const ClassAtom kClassAtoms[] = {
    {"#128", "Button"},  {"#129", "Edit"},      {"#130", "Static"},
    {"#131", "ListBox"}, {"#132", "ScrollBar"}, {"#133", "ComboBox"},
};

std::string ClassName(const std::string& field) {
    for (const ClassAtom& atom : kClassAtoms) {
        if (field == atom.ordinal)
            return atom.name;
    }
    // Classes stored as strings, such as "SysListView32", pass through unchanged.
    return field;
}

void ReadNames(ResourceCursor& cursor, DialogTemplate& dialog) {
    dialog.menu = cursor.NameOrOrdinal();
    dialog.windowClass = cursor.NameOrOrdinal();
    dialog.caption = cursor.WideString();
}

void ReadRectangle(ResourceCursor& cursor, int& x, int& y, int& cx, int& cy) {
    x = cursor.ReadI16();
    y = cursor.ReadI16();
    cx = cursor.ReadI16();
    cy = cursor.ReadI16();
}

DialogControl ReadControl(ResourceCursor& cursor, DialogFormat format) {
    DialogControl control;
    // Each control record starts on a 4-byte boundary, whatever the length of the strings before
    // it.
    cursor.AlignTo4();
    if (format == DialogFormat::Extended) {
        control.helpId = cursor.ReadU32();
        control.exStyle = cursor.ReadU32();
        control.style = cursor.ReadU32();
    } else {
        control.style = cursor.ReadU32();
        control.exStyle = cursor.ReadU32();
    }
    ReadRectangle(cursor, control.x, control.y, control.cx, control.cy);
    if (format == DialogFormat::Extended)
        control.id = static_cast<std::int32_t>(cursor.ReadU32());
    else
        control.id = cursor.ReadI16();
    control.windowClass = ClassName(cursor.NameOrOrdinal());
    control.text = cursor.NameOrOrdinal();
    control.creationDataSize = cursor.ReadU16();
    // The creation data is counted but not kept; skipping it leaves the cursor before the next
    // control's padding.
    cursor.Skip(control.creationDataSize);
    return control;
}

} // namespace

std::optional<DialogTemplate> ParseDialogTemplate(const std::uint8_t* data, std::size_t size) {
    ResourceCursor cursor(data, size);
    DialogTemplate dialog;
    std::size_t controlCount = 0;

    // The probe looks at the second word without moving the main cursor, so a classic template's
    // style is still read from the first byte.
    ResourceCursor probe(data, size);
    probe.ReadU16();
    if (probe.ReadU16() == kExtendedSignature) {
        dialog.format = DialogFormat::Extended;
        cursor.Skip(4); // version 1, signature
        dialog.helpId = cursor.ReadU32();
        dialog.exStyle = cursor.ReadU32();
        dialog.style = cursor.ReadU32();
    } else {
        dialog.style = cursor.ReadU32();
        dialog.exStyle = cursor.ReadU32();
    }
    controlCount = cursor.ReadU16();
    ReadRectangle(cursor, dialog.x, dialog.y, dialog.cx, dialog.cy);
    ReadNames(cursor, dialog);

    if (dialog.style & kSetFontStyle) {
        dialog.pointSize = cursor.ReadU16();
        if (dialog.format == DialogFormat::Extended) {
            dialog.weight = cursor.ReadU16();
            dialog.italic = cursor.ReadU8();
            dialog.charset = cursor.ReadU8();
        }
        dialog.typeface = cursor.WideString();
    }

    // Stops early once the cursor has failed, so a short block is not walked through its whole
    // claimed control count.
    for (std::size_t i = 0; i < controlCount && !cursor.Failed(); ++i)
        dialog.controls.push_back(ReadControl(cursor, dialog.format));

    if (cursor.Failed())
        return std::nullopt;
    return dialog;
}
