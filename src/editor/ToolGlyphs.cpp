#include "editor/ToolGlyphs.h"

#include "controls/GlyphIcon.h"

namespace kestrel {

QIcon glyph(Glyph g)
{
    switch (g) {
    case Glyph::Preview:
        return glyphIcon(QStringLiteral("preview"));
    case Glyph::PrinterSetup:
        return glyphIcon(QStringLiteral("printer-setup"));
    case Glyph::Print:
        return glyphIcon(QStringLiteral("print"));
    case Glyph::Exit:
        return glyphIcon(QStringLiteral("exit"));
    case Glyph::Clients:
        return glyphIcon(QStringLiteral("clients"));
    case Glyph::Banks:
        return glyphIcon(QStringLiteral("banks"));
    case Glyph::Color:
        return glyphIcon(QStringLiteral("color"));
    case Glyph::EditForm:
        return glyphIcon(QStringLiteral("edit-form"));
    case Glyph::NewOrder:
        return glyphIcon(QStringLiteral("new-order"));
    case Glyph::List:
        return glyphIcon(QStringLiteral("list"));
    case Glyph::Save:
        return glyphIcon(QStringLiteral("save"));
    case Glyph::Copy:
        return glyphIcon(QStringLiteral("copy"));
    case Glyph::First:
        return glyphIcon(QStringLiteral("first"));
    case Glyph::Prior:
        return glyphIcon(QStringLiteral("prior"));
    case Glyph::Next:
        return glyphIcon(QStringLiteral("next"));
    case Glyph::Last:
        return glyphIcon(QStringLiteral("last"));
    case Glyph::Delete:
        return glyphIcon(QStringLiteral("delete"));
    case Glyph::NewNumber:
        return glyphIcon(QStringLiteral("new-number"));
    case Glyph::Refresh:
        return glyphIcon(QStringLiteral("refresh"));
    case Glyph::FromTemplate:
        return glyphIcon(QStringLiteral("from-template"));
    case Glyph::Calculator:
        return glyphIcon(QStringLiteral("calculator"));
    }
    return {};
}

} // namespace kestrel
