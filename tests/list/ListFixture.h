#pragma once
// Orders in a fresh database, and what the list and query windows show of them.

#include "../directories/DirectoriesFixture.h"
#include "controls/DBGrid.h"
#include "data/Table.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QHeaderView>
#include <QTest>

namespace kestrel::test {

class ListFixture : public DirectoriesFixture
{
protected:
    // An order with its number, date (null: none), amount and payer; returns its ID.
    int addOrder(int no, const QDate& date, double total = 0, const QString& payer = {})
    {
        QVariantMap v{{u"No"_s, no}, {u"Total"_s, total}, {u"SrcShortName"_s, payer}};
        if (date.isValid())
            v.insert(u"Date"_s, date);
        return addRow(u"PLAT.DB"_s, v);
    }
    // The values of `field` of every row of the grid's data set, top to bottom; the current row stays.
    static QStringList column(data::DataSet& ds, const QString& field)
    {
        const data::Bookmark here = ds.bookmark();
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next())
            out << ds.fieldByName(field).asString();
        if (here.valid)
            ds.gotoBookmark(here);
        return out;
    }
    // Titles of the grid's columns in the order they are shown.
    static QStringList shownTitles(DBGrid& grid)
    {
        QStringList out;
        const QHeaderView* header = grid.horizontalHeader();
        for (int v = 0; v < header->count(); ++v)
            out << grid.model()->headerData(header->logicalIndex(v), Qt::Horizontal).toString();
        return out;
    }
    static QPoint rowCentre(DBGrid& grid, int row)
    {
        return grid.visualRect(grid.model()->index(row, 0)).center();
    }
    static void ctrlClickRow(DBGrid& grid, int row)
    {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(grid, row));
    }
    static void clickTitle(DBGrid& grid, const QString& field)
    {
        QHeaderView* header = grid.horizontalHeader();
        for (int c = 0; c < grid.model()->columnCount(); ++c) {
            if (grid.columnField(c)->fieldName() != field)
                continue;
            header->setSectionHidden(c, false);
            grid.scrollTo(grid.model()->index(0, c));
            const QPoint at(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                            header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
            return;
        }
        ADD_FAILURE() << "no column " << field.toStdString();
    }
};

} // namespace kestrel::test
