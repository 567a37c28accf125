/*
 * Builds and wires the widgets the directory windows share. The navigator works on the grid's data
 * source and hands the keyboard back to the grid after add and edit; the bank box is tied to two
 * data sets, writing to the enterprise and listing from the banks.
 */
#include "directories/DirectoryParts.h"

#include "controls/BindField.h"
#include "controls/DBGrid.h"
#include "controls/DBNavigator.h"
#include "controls/TZfDBLookupComboBox.h"

#include <QLabel>

namespace kestrel {

using namespace Qt::StringLiterals;

// The texts carry no button names, so their order is what ties them to the buttons.
QStringList directoryNavigatorHints()
{
    return {u"Перейти на первый"_s,
            u"Перейти на предыдущий"_s,
            u"Перейти на следующий"_s,
            u"Перейти на последний"_s,
            u"Добавить"_s,
            u"Удалить"_s,
            u"Изменить"_s,
            u"Подвердить изменения"_s,
            u"Отменить изменения"_s,
            u"Обновить содержимое"_s};
}

DBNavigator* directoryNavigator(QWidget* parent, DBGrid* grid)
{
    auto* nav = new DBNavigator(parent);
    // Read once, so the grid must have its data source before this call.
    nav->setDataSource(grid->dataSource());
    nav->setHints(directoryNavigatorHints());
    // The buttons take no focus: after add or edit the keyboard goes to the rows to type in.
    QObject::connect(nav, &DBNavigator::clicked, grid, [grid](DBNavigator::Button b) {
        if (b != DBNavigator::nbInsert && b != DBNavigator::nbEdit)
            return;
        grid->setFocus();
        // A new row is typed from its first column.
        const QModelIndex at = grid->currentIndex();
        // The current index can be invalid, as in a grid with no current cell; the column is then
        // left alone.
        if (b == DBNavigator::nbInsert && at.isValid() && at.column() != 0)
            grid->setCurrentIndex(at.siblingAtColumn(0));
    });
    return nav;
}

QLabel* directoryHeading(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

void bindBankLookup(TZfDBLookupComboBox* box, data::DataSet& enterprise, data::DataSet& banks)
{
    bindField(box, enterprise, u"Bank"_s);
    box->setLookupSource(&banks);
    box->setLookupField(u"ID"_s);
    box->setLookupDisplay(u"Name"_s);
}

} // namespace kestrel
