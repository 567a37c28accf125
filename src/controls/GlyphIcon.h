#pragma once
// The program's small pictures (tool bar, navigator, edit buttons) are SVG files in the resource
// ":/glyphs"; an icon made from one is drawn afresh at every size and device-pixel ratio, so it stays
// sharp on high-resolution screens.

#include <QIcon>

namespace kestrel {

// The icon of ":/glyphs/<name>.svg". An unknown name gives a null icon.
QIcon glyphIcon(const QString& name);

} // namespace kestrel
