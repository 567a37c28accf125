#include "controls/TypedText.h"

#include <QKeyEvent>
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

} // namespace kestrel
