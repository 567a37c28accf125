#pragma once
// Pieces every directory window has: the navigator with its hints, the heading.

#include <QStringList>

class QLabel;
class QWidget;

namespace kestrel {

namespace data {
class DataSet;
}
class DBGrid;
class DBNavigator;
class TZfDBLookupComboBox;

QStringList directoryNavigatorHints();
// A navigator over `grid`'s data set with the directory hints; add and edit put the keyboard in the grid.
DBNavigator* directoryNavigator(QWidget* parent, DBGrid* grid);
// A heading label of a directory window, bold.
QLabel* directoryHeading(QWidget* parent, const QString& text);

// The enterprise's bank box: the bank's ID in `Bank`, shown and typed by its name.
void bindBankLookup(TZfDBLookupComboBox* box, data::DataSet& enterprise, data::DataSet& banks);

} // namespace kestrel
