/*
 * Works in global coordinates: takes the point under the anchor, finds its screen and fits the
 * popup in there. The popup must already have its final size.
 */
#include "controls/PopupPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kestrel {

void placePopup(QWidget& popup, const QWidget& anchor)
{
    const QPoint below = anchor.mapToGlobal(QPoint(0, anchor.height()));
    const QScreen* screen = QGuiApplication::screenAt(below);
    if (!screen)
        screen = anchor.screen();
    if (!screen) {
        popup.move(below);
        return;
    }
    const QRect area = screen->availableGeometry();
    if (popup.width() > area.width())
        popup.resize(area.width(), popup.height());
    QPoint at = below;
    if (at.y() + popup.height() > area.bottom() + 1) {
        const int above = anchor.mapToGlobal(QPoint(0, 0)).y() - popup.height();
        // Above when it fits there, else as low as the screen lets it.
        at.setY(above >= area.top() ? above : std::max(area.top(), area.bottom() + 1 - popup.height()));
    }
    // std::clamp needs its low bound not above the high one, hence the narrowing first. The + 1 is
    // there because QRect::right() is the last pixel inside.
    at.setX(std::clamp(at.x(), area.left(), area.right() + 1 - popup.width()));
    popup.move(at);
}

} // namespace kestrel
