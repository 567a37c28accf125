#pragma once
// The one rule by which the program's own text controls tell typing from other keys.

#include <QString>

class QKeyEvent;

namespace kestrel {

// What a key press types: its text when every character of it is printable and no Ctrl, Alt or
// Meta is held; empty for every other key. Delete (whose text is U+007F on X11), Enter, Escape, Tab
// and shortcuts give empty, so a control character never lands in a text from the keyboard.
QString typedText(const QKeyEvent* event);

} // namespace kestrel
