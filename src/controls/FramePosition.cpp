/*
 * Records a window's position when the program hides it and moves it back there on the next show.
 * The filter is a child of the window, so it lives exactly as long as needed.
 */
#include "controls/FramePosition.h"

#include <QEvent>
#include <QWidget>
#include <optional>

namespace kestrel {

namespace {

class FramePositionKeeper : public QObject
{
public:
    explicit FramePositionKeeper(QWidget& window) : QObject(&window), m_window(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Spontaneous events come from the window system, such as minimizing, and must not touch
        // the recorded position.
        if (watched != &m_window || event->spontaneous())
            return false;
        if (event->type() == QEvent::Hide && !m_window.isMaximized()) {
            m_frame = m_window.pos(); // a window's pos() is its frame's
        } else if (event->type() == QEvent::Show && m_frame && !m_window.isMaximized()) {
            m_window.move(*m_frame); // before the window system shows it
        }
        return false;
    }

private:
    QWidget& m_window;
    std::optional<QPoint> m_frame;
};

} // namespace

void keepFramePosition(QWidget& window)
{
    window.installEventFilter(new FramePositionKeeper(window));
}

} // namespace kestrel
