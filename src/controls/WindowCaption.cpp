/*
 * Titles windows and settles which title bar buttons a dialog has; titleBarWidth measures the
 * title already set, so setCaption has to come first.
 */
#include "controls/WindowCaption.h"

#include <QDialog>
#include <QFontMetrics>

namespace kestrel {

QString windowCaption(const QString& caption)
{
    return caption.isEmpty() ? QString::fromLatin1(ProgramTitle) : caption;
}

// Call it before show(): setWindowFlags hides a widget that is already visible.
void setCaption(QWidget& window, const QString& caption)
{
    window.setWindowTitle(windowCaption(caption));
    if (qobject_cast<QDialog*>(&window)) {
        // Spelled out: some window managers offer maximise unless told the buttons one by one.
        window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    }
}

int titleBarWidth(const QWidget& window)
{
    // Pixels, the same for every font and style.
    constexpr int IconAndButtons = 110;
    QFont bold = window.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(window.windowTitle()) + IconAndButtons;
}

} // namespace kestrel
