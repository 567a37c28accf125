#pragma once
// The rules by which the program's own text controls tell typing from other keys and keep control
// characters out of their texts.

#include <QString>

class QKeyEvent;
class QLineEdit;

namespace kestrel {

// What a key press types: its text when every character of it is printable and no Ctrl, Alt or
// Meta is held; empty for every other key. Delete (whose text is U+007F on X11), Enter, Escape, Tab
// and shortcuts give empty, so a control character never lands in a text from the keyboard.
QString typedText(const QKeyEvent* event);

// `text` without control characters (tabs, line breaks, U+007F and the like); line breaks stay when
// `keepLineBreaks`. What a paste brings in passes through this.
QString withoutControlCharacters(const QString& text, bool keepLineBreaks = false);
// Takes out of the edit's text the control characters that a paste brought in, the caret kept
// after what stays; the edits run it on every change by the user.
void dropControlCharacters(QLineEdit* edit);

} // namespace kestrel
