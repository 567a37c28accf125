#pragma once
// The arrow of the navigation buttons (first, previous, next, last), on a 16-pixel glyph.

#include <QPainterPath>

namespace kestrel {

inline QPainterPath navigationTriangle(qreal x, bool left)
{
    QPainterPath path;
    if (left) {
        path.moveTo(x + 5, 3);
        path.lineTo(x, 8);
        path.lineTo(x + 5, 13);
    } else {
        path.moveTo(x, 3);
        path.lineTo(x + 5, 8);
        path.lineTo(x, 13);
    }
    path.closeSubpath();
    return path;
}

} // namespace kestrel
