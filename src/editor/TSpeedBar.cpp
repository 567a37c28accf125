/*
 * Holds a tool bar's catalogue of items, grouped in sections, apart from the ordered list of those
 * on show. addItem fills the catalogue and may add one button; setShown, moveItem and
 * setLayoutNames change m_shown and then call rebuild, which makes the buttons anew through
 * appendButton. Both routes end in layoutChanged, so a listener finds m_shown and the buttons
 * already in step.
 */
#include "editor/TSpeedBar.h"

#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>

namespace kestrel {

TSpeedBar::TSpeedBar(const QString& title, QWidget* parent) : QToolBar(title, parent)
{
    setMovable(false);
    setFloatable(false);
    // The desktop's small-icon size (16 unless the desktop says otherwise) keeps the bar as compact as
    // the paper-form window needs; the glyphs are drawn afresh at any size.
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    setIconSize(QSize(side, side));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Otherwise a right-click would be passed on to the parent, and a QMainWindow answers it with
    // its menu for hiding tool bars.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void TSpeedBar::addSection(const QString& caption)
{
    m_sections.append(Section{caption, {}});
}

void TSpeedBar::addItem(QAction* item, bool shown)
{
    if (m_sections.isEmpty())
        addSection(QString());
    m_sections.last().items.append(item);
    if (!shown)
        return;
    // Only the new button: rebuilding the bar for every item made start-up build each button anew.
    appendButton(item, m_shown.isEmpty() ? nullptr : m_shown.last());
    m_shown.append(item);
    emit layoutChanged();
}

QStringList TSpeedBar::sections() const
{
    QStringList out;
    for (const Section& s : m_sections)
        out << s.caption;
    return out;
}

QList<QAction*> TSpeedBar::sectionItems(const QString& section) const
{
    for (const Section& s : m_sections)
        if (s.caption == section)
            return s.items;
    return {};
}

QString TSpeedBar::sectionOf(const QAction* item) const
{
    for (const Section& s : m_sections)
        if (s.items.contains(item))
            return s.caption;
    return {};
}

void TSpeedBar::setShown(QAction* item, bool shown)
{
    if (shown == isShown(item) || sectionOf(item).isNull())
        return;
    if (shown)
        m_shown.append(item);
    else
        m_shown.removeAll(item);
    rebuild();
}

void TSpeedBar::moveItem(QAction* item, int position)
{
    const qsizetype from = m_shown.indexOf(item);
    if (from < 0)
        return;
    // The item was found, so the list is not empty and the upper bound is at least 0. With three
    // items, a position of 3 becomes 2 and -1 becomes 0.
    position = std::clamp(position, 0, int(m_shown.size()) - 1);
    m_shown.move(from, position);
    rebuild();
}

QStringList TSpeedBar::layoutNames() const
{
    QStringList out;
    for (const QAction* a : m_shown)
        out << a->objectName();
    return out;
}

void TSpeedBar::setLayoutNames(const QStringList& names)
{
    QList<QAction*> shown;
    // Matching goes by object name, so items need distinct names: two that share one would both be
    // shown. A name given twice still shows its item once.
    for (const QString& name : names)
        for (const Section& s : m_sections)
            for (QAction* a : s.items)
                if (a->objectName() == name && !shown.contains(a))
                    shown << a;
    m_shown = shown;
    rebuild();
}

void TSpeedBar::rebuild()
{
    clear();
    const QAction* previous = nullptr;
    for (QAction* a : m_shown) {
        appendButton(a, previous);
        previous = a;
    }
    emit layoutChanged();
}

void TSpeedBar::appendButton(QAction* item, const QAction* previous)
{
    // Only neighbours are compared, so items of sections A, B, A in that order get two separators.
    if (previous && sectionOf(previous) != sectionOf(item))
        addSeparator();
    addAction(item);
    if (QWidget* button = widgetForAction(item)) {
        button->setFixedSize(ButtonWidth, ButtonHeight);
        // The menu is looked at only here, so one given to a shown item later affects the popup
        // mode at the next rebuild.
        if (auto* tool = qobject_cast<QToolButton*>(button); tool && item->menu())
            tool->setPopupMode(QToolButton::InstantPopup);
    }
}

void TSpeedBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    QToolBar::mouseDoubleClickEvent(event);
}

} // namespace kestrel
