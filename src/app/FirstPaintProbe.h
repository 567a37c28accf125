#pragma once
// For the start-up benchmark: with KESTREL_FIRST_PAINT_PROBE set in the environment, the process prints
// "first-paint <steady-clock nanoseconds>" once `window` has painted for the first time and quits.
// Header-only, so that the benchmark's bare comparison window uses the same probe without linking
// the program's libraries.

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>

namespace kestrel {

class FirstPaintProbe : public QObject
{
public:
    static void watch(QWidget* window)
    {
        if (qEnvironmentVariableIsSet("KESTREL_FIRST_PAINT_PROBE"))
            QCoreApplication::instance()->installEventFilter(new FirstPaintProbe(window));
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (!m_done && event->type() == QEvent::Paint && receiver->isWidgetType() &&
            static_cast<QWidget*>(receiver)->window() == m_window) {
            m_done = true;
            // After the whole window has painted and gone to the screen, not after its first widget.
            QTimer::singleShot(0, this, [] {
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now().time_since_epoch());
                std::printf("first-paint %lld\n", static_cast<long long>(ns.count()));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    explicit FirstPaintProbe(QWidget* window) : QObject(QCoreApplication::instance()), m_window(window) {}

    QWidget* m_window;
    bool m_done = false;
};

} // namespace kestrel
