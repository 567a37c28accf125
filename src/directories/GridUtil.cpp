/*
 * Sorts a grid by rewriting the query's ORDER macro and reopening it, and turns column order and
 * widths into text and back. Reopening replaces the field objects, so everything worth keeping is
 * copied out by value first and put back by field name. The layout functions work on the grid's
 * header alone and leave the query as it is.
 */
#include "directories/GridUtil.h"

#include "controls/DBGrid.h"
#include "controls/DBGridModel.h"
#include "data/Field.h"
#include "data/Query.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <vector>

namespace kestrel {

using namespace Qt::StringLiterals;

namespace {

// What a window sets on its fields; kept across a reopening of the data set.
struct FieldLook
{
    QString name;
    QString label;
    int width = 0;
    bool visible = true;
    Qt::Alignment alignment;
    QString editMask;
};

std::vector<FieldLook> lookOf(const data::DataSet& ds)
{
    std::vector<FieldLook> looks;
    for (const auto& f : ds.fields())
        looks.push_back({f->fieldName(), f->displayLabel(), f->displayWidth(), f->visible(), f->alignment(),
                         f->editMask()});
    return looks;
}

void applyLook(data::DataSet& ds, const std::vector<FieldLook>& looks)
{
    for (const FieldLook& l : looks) {
        // Looked up by name because the fields the looks came from no longer exist; a field
        // missing from the new result is skipped.
        data::Field* f = ds.findField(l.name);
        if (!f)
            continue;
        f->setDisplayLabel(l.label);
        f->setDisplayWidth(l.width);
        f->setVisible(l.visible);
        f->setAlignment(l.alignment);
        f->setEditMask(l.editMask);
    }
}

bool isMarker(QChar c)
{
    return c == u'+' || c == u'-';
}

// Lets the controls repaint however the steps in between end.
struct FrozenControls
{
    explicit FrozenControls(data::DataSet& ds) : dataSet(ds) { dataSet.disableControls(); }
    ~FrozenControls() { dataSet.enableControls(); }
    data::DataSet& dataSet;
};

} // namespace

QString sortColumn(const QString& fieldName)
{
    // Quotes inside the name are doubled, so a"b becomes "a""b" and cannot end the identifier
    // early.
    return u'"' + QString(fieldName).replace(u'"', u"\"\""_s) + u'"';
}

void PerformTitleClick(DBGrid& grid, const data::Field& column, data::Query& query)
{
    // Only a column of the result is sorted by: a calculated or looked-up one is not in the SQL.
    const data::Field* own = query.findField(column.fieldName());
    // Compares addresses, not names: a field of the same name in another data set is turned away
    // too.
    if (own != &column || column.kind() != data::FieldKind::Data)
        return;
    {
        FrozenControls frozen(query);
        // Copied now because `column` is one of the query's fields and must not be used once the
        // query is reopened.
        const QString name = column.fieldName();
        const QString current = query.macro(u"ORDER"_s);
        const QString sortName = sortColumn(name);
        // Only an exact match with the bare quoted name gives descending order. From "Name" the
        // next clause is "Name" DESC; that no longer matches, so a third click returns to "Name".
        const bool descending = current == sortName;
        const QString clause = descending ? sortName + u" DESC"_s : sortName;
        const QChar marker = descending ? u'-' : u'+';

        // Old marks go before the label and the looks are read. Otherwise a second click would put
        // the new mark in front of the old one, and the saved looks would bring the old mark back.
        for (int c = 0; c < grid.recordModel()->columnCount(); ++c) {
            data::Field* f = grid.columnField(c);
            const QString title = f ? f->displayLabel() : QString();
            if (!title.isEmpty() && isMarker(title.front()))
                f->setDisplayLabel(title.mid(1));
        }
        const QString label = marker + column.displayLabel();

        const std::vector<FieldLook> looks = lookOf(query);
        query.close();
        query.setMacro(u"ORDER"_s, clause);
        query.open();
        applyLook(query, looks);
        // Set only after a successful open and after the saved looks, which hold this column's
        // title without a mark.
        query.fieldByName(name).setDisplayLabel(label);
    }
    // Runs after the block above has enabled the controls again.
    grid.updateColumns();
}

void keepHorizontalPosition(DBGrid& grid, const std::function<void()>& change)
{
    const int position = grid.horizontalScrollBar()->value();
    change();
    grid.doItemsLayout(); // the scroll range of the columns as they are now
    grid.horizontalScrollBar()->setValue(position);
}

QString columnLayout(const DBGrid& grid)
{
    const QHeaderView* header = grid.horizontalHeader();
    QStringList items;
    // Walks visual positions, so columns the user has dragged are written in the order seen on
    // screen.
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (const data::Field* f = grid.columnField(logical))
            items << f->fieldName() + u':' + QString::number(header->sectionSize(logical));
    }
    return items.join(u',');
}

void applyColumnLayout(DBGrid& grid, const QString& layout)
{
    QHeaderView* header = grid.horizontalHeader();
    // Next visual place to fill; only a matched column uses one up, so unknown names leave no gap.
    // With columns Name, BIK and the layout "BIK:80,Name:120", BIK moves from 1 to 0, then Name,
    // now at 1, stays there. Columns the layout does not mention end up behind the listed ones.
    int visual = 0;
    for (const QString& item : layout.split(u',', Qt::SkipEmptyParts)) {
        const QString name = item.section(u':', 0, 0).trimmed();
        bool ok = false;
        const int width = item.section(u':', 1, 1).toInt(&ok);
        for (int logical = 0; logical < header->count(); ++logical) {
            const data::Field* f = grid.columnField(logical);
            if (!f || f->fieldName().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // A missing, malformed or zero width keeps the present one, but the column still takes
            // its place in the order.
            if (ok && width > 0)
                header->resizeSection(logical, width);
            header->moveSection(header->visualIndex(logical), visual++);
            break;
        }
    }
}

int columnsWidth(const DBGrid& grid, int columns)
{
    const int count = grid.model()->columnCount();
    // Any negative number means all columns, and a number above the count is cut down to it: 10
    // asked of a grid of 4 gives 4.
    const int shown = columns < 0 ? count : std::min(columns, count);
    // The scroll bar's width is counted whether or not the bar is showing.
    int width = grid.verticalHeader()->width() + 2 * grid.frameWidth() +
                grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &grid);
    for (int c = 0; c < shown; ++c)
        width += grid.columnWidth(c);
    return width;
}

} // namespace kestrel
