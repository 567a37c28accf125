#pragma once
// FirstPaint: calls a function once from the event loop after a window has painted for the first
// time (start-up makes what the user does not see yet then). FirstPaintProbe, for the start-up
// benchmark: with KESTREL_FIRST_PAINT_PROBE set in the environment, the process prints
// "first-paint <steady-clock nanoseconds>" once `window` has painted for the first time and quits.
// Header-only, so that the benchmark's bare comparison window uses the same probe without linking
// the program's libraries.

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <functional>

namespace kestrel {

class FirstPaint : public QObject
{
public:
    static void then(QWidget* window, std::function<void()> call)
    {
        QCoreApplication::instance()->installEventFilter(new FirstPaint(window, std::move(call)));
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && receiver->isWidgetType() &&
            static_cast<QWidget*>(receiver)->window() == m_window) {
            QCoreApplication::instance()->removeEventFilter(this);
            // After the whole window has painted and gone to the screen, not after its first widget.
            QTimer::singleShot(0, this, [this] {
                const std::function<void()> call = std::move(m_call);
                deleteLater();
                call();
            });
        }
        return false;
    }

private:
    FirstPaint(QWidget* window, std::function<void()> call)
        : QObject(QCoreApplication::instance()), m_window(window), m_call(std::move(call))
    {
    }

    QWidget* m_window;
    std::function<void()> m_call;
};

class FirstPaintProbe
{
public:
    static void watch(QWidget* window)
    {
        if (!qEnvironmentVariableIsSet("KESTREL_FIRST_PAINT_PROBE"))
            return;
        FirstPaint::then(window, [] {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
            std::printf("first-paint %lld\n", static_cast<long long>(ns.count()));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }
};

} // namespace kestrel
