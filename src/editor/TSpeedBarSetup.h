#pragma once
// The customisation dialog of the tool bar: pick a section, tick the items that are to be on the
// bar, and arrange the bar's items (drag them in the list, or use the arrow buttons). Every change
// acts on the bar at once.

#include <QDialog>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace kestrel {

class TSpeedBar;

class TSpeedBarSetup : public QDialog
{
    Q_OBJECT
public:
    explicit TSpeedBarSetup(TSpeedBar& bar, QWidget* parent = nullptr);

    QListWidget* SectionList;
    QListWidget* ItemList;  // the items of the chosen section, ticked when on the bar
    QListWidget* ShownList; // the bar's items in order
    QPushButton* UpBtn;
    QPushButton* DownBtn;

private:
    void showSection();
    void itemTicked(QListWidgetItem* item);
    void shownReordered();
    void moveCurrent(int step);
    void showBar();
    void fitLists();

    TSpeedBar& m_bar;
    bool m_filling = false;
};

} // namespace kestrel
