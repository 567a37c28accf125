#pragma once
// The main window's tool bar: items grouped in named sections, shown in a layout the user arranges
// (which items are on the bar, and in what order) in the customisation dialog. A double-click on
// the bar asks for that dialog. The layout is the list of the shown items' object names.

#include <QToolBar>

namespace kestrel {

class TSpeedBar : public QToolBar
{
    Q_OBJECT
public:
    static constexpr int ButtonWidth = 30;
    static constexpr int ButtonHeight = 23;

    explicit TSpeedBar(const QString& title, QWidget* parent = nullptr);

    void addSection(const QString& caption);
    // Adds an item to the last section; `shown` false keeps it off the bar until the user adds it.
    void addItem(QAction* item, bool shown = true);

    QStringList sections() const;
    QList<QAction*> sectionItems(const QString& section) const;
    QString sectionOf(const QAction* item) const;

    // The shown items, in their order on the bar.
    QList<QAction*> shownItems() const { return m_shown; }
    bool isShown(const QAction* item) const { return m_shown.contains(item); }
    // Shows an item at the end of the bar, or takes it off.
    void setShown(QAction* item, bool shown);
    void moveItem(QAction* item, int position);

    QStringList layoutNames() const;
    // Shows the named items in that order (unknown names are skipped) and no other.
    void setLayoutNames(const QStringList& names);

    // The tool button of a shown item.
    QWidget* buttonOf(QAction* item) const { return widgetForAction(item); }

signals:
    void doubleClicked();
    void layoutChanged();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct Section
    {
        QString caption;
        QList<QAction*> items;
    };
    void rebuild();
    // Adds the button of `item` after that of `previous` (nullptr: the first), with a separator between
    // sections.
    void appendButton(QAction* item, const QAction* previous);

    QList<Section> m_sections;
    QList<QAction*> m_shown;
};

} // namespace kestrel
