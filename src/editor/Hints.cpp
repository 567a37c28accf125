/*
 * Splits a hint at its first bar, puts the parts on widgets and actions, and blocks tooltips with
 * an event filter that swallows the tooltip event.
 */
#include "editor/Hints.h"

#include <QAction>
#include <QEvent>
#include <QWidget>

namespace kestrel {

namespace {

class NoToolTips : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ToolTip; }
};

} // namespace

QString GetShortHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.left(bar);
}

QString GetLongHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

void setHint(QWidget* widget, const QString& hint)
{
    widget->setToolTip(GetShortHint(hint));
    widget->setStatusTip(hint);
}

void setHint(QAction* action, const QString& hint)
{
    action->setToolTip(GetShortHint(hint));
    action->setStatusTip(hint);
}

void suppressToolTips(QWidget* panel)
{
    auto* filter = new NoToolTips(panel);
    panel->installEventFilter(filter);
    // Only children present at the call get the filter, so this comes after the panel is filled;
    // the panel owns the filter.
    for (QWidget* w : panel->findChildren<QWidget*>())
        w->installEventFilter(filter);
}

} // namespace kestrel
