#pragma once
// The small pictures of the tool bar and menus.

#include <QIcon>

namespace kestrel {

enum class Glyph {
    Preview,
    PrinterSetup,
    Print,
    Exit,
    Clients,
    Banks,
    Color,
    EditForm,
    NewOrder,
    List,
    Save,
    Copy,
    First,
    Prior,
    Next,
    Last,
    Delete,
    NewNumber,
    Refresh,
    FromTemplate,
    Calculator
};

QIcon glyph(Glyph g);

} // namespace kestrel
