#pragma once
// Pieces every directory window has: the navigator with its hints, the heading.

#include <QStringList>

class QLabel;
class QWidget;

namespace kestrel {

class DBGrid;
class DBNavigator;

QStringList directoryNavigatorHints();
// A navigator over `grid`'s data set with the directory hints.
DBNavigator* directoryNavigator(QWidget* parent, DBGrid* grid);
// A heading label of a directory window, bold.
QLabel* directoryHeading(QWidget* parent, const QString& text);

} // namespace kestrel
