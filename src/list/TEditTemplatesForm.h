#pragma once
// The templates window "Шаблоны платежек": a template is a name given to a stored order. The grid
// shows the names and the number of the order each one points to; a template added here points to
// the order the main window shows (currentOrderId). Every data change (opening, a move to another
// row, a field change) tells templatesChanged, so that the template menus are rebuilt.
// TemplatesToMenu fills a menu with one item per stored template: caption = its name, the item's
// data = the order's ID.

#include "data/Table.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QMenu;

namespace kestrel {

class DBGrid;
class DBNavigator;

class TEditTemplatesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditTemplatesForm(QWidget* parent = nullptr);
    ~TEditTemplatesForm() override;

    // The ID of the order shown in the main window; 0 when none is stored yet.
    std::function<int()> currentOrderId;
    // Called on every data change of the templates' table.
    std::function<void()> templatesChanged;

    data::Table Table1;
    data::Table PlatTable;
    DBNavigator* Navigator;
    DBGrid* Grid;
    // The line under the grid: which order "+" makes the new template of.
    QLabel* OrderHint;
    void updateOrderHint();

    void Table1AfterInsert();
    void DataSource1DataChange();

    // Removes every item of `menu` and adds one per template of the database, in the table's order;
    // a click on an item calls `handler` with the order's ID.
    static void TemplatesToMenu(QMenu& menu, const std::function<void(int)>& handler);

protected:
    bool event(QEvent* event) override;
    // The window only hides: the open cell's text stays in the row's pending edit.
    void done(int result) override;

private:
    class Link;
    std::unique_ptr<Link> m_link;
};

// Made at start-up, kept until the program ends.
extern TEditTemplatesForm* EditTemplatesForm;

} // namespace kestrel
