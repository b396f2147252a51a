#include "DialogTemplate.h"

#include "ByteCursor.h"

namespace {

constexpr std::uint32_t kSetFontStyle = 0x40;        // DS_SETFONT
constexpr std::uint16_t kExtendedSignature = 0xFFFF; // second word of DIALOGEX

struct ClassAtom {
    const char* ordinal;
    const char* name;
};

static const ClassAtom kClassAtoms[] = {
    {"#128", "Button"},  {"#129", "Edit"},      {"#130", "Static"},
    {"#131", "ListBox"}, {"#132", "ScrollBar"}, {"#133", "ComboBox"},
};

std::string ClassName(const std::string& field) {
    for (const ClassAtom& atom : kClassAtoms) {
        if (field == atom.ordinal)
            return atom.name;
    }
    return field;
}

void ReadNames(ByteCursor& cursor, DialogTemplate& dialog) {
    dialog.menu = cursor.NameOrOrdinal();
    dialog.windowClass = cursor.NameOrOrdinal();
    dialog.caption = cursor.WideString();
}

void ReadRectangle(ByteCursor& cursor, int& x, int& y, int& cx, int& cy) {
    x = cursor.I16();
    y = cursor.I16();
    cx = cursor.I16();
    cy = cursor.I16();
}

DialogControl ReadControl(ByteCursor& cursor, DialogFormat format) {
    DialogControl control;
    cursor.AlignTo4();
    if (format == DialogFormat::Extended) {
        control.helpId = cursor.U32();
        control.exStyle = cursor.U32();
        control.style = cursor.U32();
    } else {
        control.style = cursor.U32();
        control.exStyle = cursor.U32();
    }
    ReadRectangle(cursor, control.x, control.y, control.cx, control.cy);
    if (format == DialogFormat::Extended)
        control.id = static_cast<std::int32_t>(cursor.U32());
    else
        control.id = cursor.I16();
    control.windowClass = ClassName(cursor.NameOrOrdinal());
    control.text = cursor.NameOrOrdinal();
    control.creationDataSize = cursor.U16();
    cursor.Skip(control.creationDataSize);
    return control;
}

} // namespace

std::optional<DialogTemplate> ParseDialogTemplate(const std::uint8_t* data, std::size_t size) {
    ByteCursor cursor(data, size);
    DialogTemplate dialog;
    std::size_t controlCount = 0;

    ByteCursor probe(data, size);
    probe.U16();
    if (probe.U16() == kExtendedSignature) {
        dialog.format = DialogFormat::Extended;
        cursor.Skip(4); // version 1, signature
        dialog.helpId = cursor.U32();
        dialog.exStyle = cursor.U32();
        dialog.style = cursor.U32();
    } else {
        dialog.style = cursor.U32();
        dialog.exStyle = cursor.U32();
    }
    controlCount = cursor.U16();
    ReadRectangle(cursor, dialog.x, dialog.y, dialog.cx, dialog.cy);
    ReadNames(cursor, dialog);

    if (dialog.style & kSetFontStyle) {
        dialog.pointSize = cursor.U16();
        if (dialog.format == DialogFormat::Extended) {
            dialog.weight = cursor.U16();
            dialog.italic = cursor.U8();
            dialog.charset = cursor.U8();
        }
        dialog.typeface = cursor.WideString();
    }

    for (std::size_t i = 0; i < controlCount && cursor.Ok(); ++i)
        dialog.controls.push_back(ReadControl(cursor, dialog.format));

    if (!cursor.Ok())
        return std::nullopt;
    return dialog;
}
