#pragma once
// Sorting a grid's query by a clicked column title, and the column layout of a grid as kept in a
// settings file.
//
// PerformTitleClick: the query's text sorts by the macro "%ORDER", which holds a quoted column name
// (sortColumn), alone or followed by " DESC": names reach the SQL only quoted. A click on the column already
// sorted ascending sorts it descending; any other click sorts ascending. The sorted column's title
// (its field's display label) starts with "+" or "-"; no other column keeps such a mark.

#include <QString>
#include <functional>

namespace kestrel::data {
class Field;
class Query;
} // namespace kestrel::data

namespace kestrel {

class DBGrid;

// A field name as the "ORDER" macro holds it: quoted as an SQL identifier ("Name" gives "\"Name\"").
QString sortColumn(const QString& fieldName);

// `column` is the clicked column's field of `query`, the data set of `grid`. Fields are made anew
// when a query opens, so the fields' display settings are carried over the reopening. A failure to
// reopen propagates; the query is closed then and no column carries the mark.
void PerformTitleClick(DBGrid& grid, const data::Field& column, data::Query& query);

// Runs `change` (a reopening, a new column layout) and puts the grid's horizontal scroll position
// back: a reopened query resets the view to its first column, and the next click at the same place
// would hit another column.
void keepHorizontalPosition(DBGrid& grid, const std::function<void()>& change);

// The width `grid` needs to show its first `columns` columns whole (all of them for -1), with its
// row marks, frame and vertical scroll bar.
int columnsWidth(const DBGrid& grid, int columns = -1);

// "Name:120,BIK:80": the columns in their visible order with their widths in pixels.
QString columnLayout(const DBGrid& grid);
// Applies a layout: known columns take their width and order; unknown names are skipped.
void applyColumnLayout(DBGrid& grid, const QString& layout);

} // namespace kestrel
