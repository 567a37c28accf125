#include "controls/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace kestrel {

namespace {

// The frame a window manager adds; before the first showing it is not known yet, and a usual
// title bar and border are allowed for.
QSize frameAllowance(const QWidget& window)
{
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    return frame.isEmpty() ? QSize(16, 40) : frame;
}

} // namespace

void fitOnScreen(QWidget& window, const QRect& area)
{
    const QSize frame = frameAllowance(window);
    const QSize room = (area.size() - frame).expandedTo(window.minimumSize());
    if (window.width() > room.width() || window.height() > room.height())
        window.resize(window.size().boundedTo(room));
    // A window never placed is centred by the toolkit when shown, which keeps it on the screen.
    if (!window.isVisible() && !window.testAttribute(Qt::WA_Moved))
        return;
    QRect outer(window.pos(), window.size() + frame);
    outer.moveLeft(
        std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
    outer.moveTop(
        std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
    if (outer.topLeft() != window.pos())
        window.move(outer.topLeft());
}

void fitOnScreen(QWidget& window)
{
    // A window not shown yet opens on its parent's screen.
    const QWidget* parent = window.parentWidget();
    const QScreen* screen = !window.windowHandle() && parent ? parent->screen() : window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        fitOnScreen(window, screen->availableGeometry());
}

} // namespace kestrel
