/*
 * Turns a Glyph value into an icon by passing glyphIcon the picture's name, which is the
 * enumerator in lower case with hyphens between its words: PrinterSetup gives "printer-setup".
 */
#include "editor/ToolGlyphs.h"

#include "controls/GlyphIcon.h"

using namespace Qt::StringLiterals;

namespace kestrel {

QIcon glyph(Glyph g)
{
    // A new enumerator needs its own case here: there is no default, and a value without a case
    // ends up with the empty icon below.
    switch (g) {
    case Glyph::Preview:
        return glyphIcon(u"preview"_s);
    case Glyph::PrinterSetup:
        return glyphIcon(u"printer-setup"_s);
    case Glyph::Print:
        return glyphIcon(u"print"_s);
    case Glyph::Exit:
        return glyphIcon(u"exit"_s);
    case Glyph::Clients:
        return glyphIcon(u"clients"_s);
    case Glyph::Banks:
        return glyphIcon(u"banks"_s);
    case Glyph::Color:
        return glyphIcon(u"color"_s);
    case Glyph::EditForm:
        return glyphIcon(u"edit-form"_s);
    case Glyph::NewOrder:
        return glyphIcon(u"new-order"_s);
    case Glyph::List:
        return glyphIcon(u"list"_s);
    case Glyph::Save:
        return glyphIcon(u"save"_s);
    case Glyph::Copy:
        return glyphIcon(u"copy"_s);
    case Glyph::First:
        return glyphIcon(u"first"_s);
    case Glyph::Prior:
        return glyphIcon(u"prior"_s);
    case Glyph::Next:
        return glyphIcon(u"next"_s);
    case Glyph::Last:
        return glyphIcon(u"last"_s);
    case Glyph::Delete:
        return glyphIcon(u"delete"_s);
    case Glyph::NewNumber:
        return glyphIcon(u"new-number"_s);
    case Glyph::Refresh:
        return glyphIcon(u"refresh"_s);
    case Glyph::FromTemplate:
        return glyphIcon(u"from-template"_s);
    case Glyph::Calculator:
        return glyphIcon(u"calculator"_s);
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; the
    // result is a null QIcon.
    return {};
}

} // namespace kestrel
