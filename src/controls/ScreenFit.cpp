#include "controls/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <limits>

namespace kestrel {

void fitOnScreen(QWidget& window, const QRect& area)
{
    const QSize frame = frameAllowance(window.frameGeometry().size(), window.geometry().size());
    const QRect outer =
        fittedInto(QRect(window.pos(), window.size() + frame), area, window.minimumSize() + frame);
    if (outer.size() != window.size() + frame)
        window.resize(outer.size() - frame);
    // A window never placed is placed by the toolkit or the window manager as it is shown (a
    // dialog centred over its parent, on the screen); moving it would take that away.
    if (window.testAttribute(Qt::WA_Moved) && outer.topLeft() != window.pos())
        window.move(outer.topLeft());
}

void fitOnScreen(QWidget& window)
{
    if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    // A placed window belongs to the screen it is placed on; another opens on its parent's.
    QRect area;
    if (window.testAttribute(Qt::WA_Moved)) {
        const QSize frame = frameAllowance(window.frameGeometry().size(), window.geometry().size());
        area = screenAreaFor(QRect(window.pos(), window.size() + frame));
    } else {
        const QWidget* parent = window.parentWidget();
        const QScreen* screen = parent ? parent->window()->screen() : window.screen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            area = screen->availableGeometry();
    }
    if (area.isValid())
        fitOnScreen(window, area);
}

QRect screenAreaFor(const QRect& frame)
{
    const QScreen* best = nullptr;
    qint64 bestOverlap = 0;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        const QRect common = area.intersected(frame);
        const qint64 overlap = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        const QPoint apart = area.center() - frame.center();
        const qint64 distance = qint64(apart.x()) * apart.x() + qint64(apart.y()) * apart.y();
        if (overlap > bestOverlap || (bestOverlap == 0 && overlap == 0 && distance < bestDistance)) {
            best = screen;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    return best ? best->availableGeometry() : QRect();
}

void restorePlacement(QWidget& window, const WindowPlacement& placement)
{
    applyPlacement(window, placement,
                   placement.geometry.isValid() ? screenAreaFor(placement.geometry) : QRect());
}

namespace {

class ShowFitter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The show event comes before the window reaches the screen (and before a dialog centres
        // itself), so the window appears already fitted.
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            const Qt::WindowType type = w->windowType();
            if (w->isWindow() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen)
                fitOnScreen(*w);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void fitWindowsAsShown(QApplication& app)
{
    app.installEventFilter(new ShowFitter(&app));
}

} // namespace kestrel
