/*
 * Keeps control characters out of edits, both by judging a key press before its text is inserted
 * and by cleaning text that came in another way, such as pasting.
 */
#include "controls/TypedText.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

namespace kestrel {

QString typedText(const QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    const QString text = event->text();
    const QList<uint> points = text.toUcs4(); // a character beyond the BMP comes as two halves
    if (points.isEmpty() ||
        !std::all_of(points.begin(), points.end(), [](uint c) { return QChar::isPrint(c); }))
        return {};
    return text;
}

QString withoutControlCharacters(const QString& text, bool keepLineBreaks)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text)
        if (c.category() != QChar::Other_Control || (keepLineBreaks && c == u'\n'))
            kept += c;
    return kept;
}

void dropControlCharacters(QLineEdit* edit)
{
    const QString text = edit->text();
    const QString kept = withoutControlCharacters(text);
    // Characters are only ever removed, so equal lengths mean equal texts, and the selection stays
    // untouched.
    if (kept.size() == text.size())
        return;
    // Counts only the kept characters before the caret: in "a\tb" with the caret at 3 it becomes
    // 2.
    const int caret = int(withoutControlCharacters(text.left(edit->cursorPosition())).size());
    edit->setText(kept);
    edit->setCursorPosition(caret);
}

} // namespace kestrel
