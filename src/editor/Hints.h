#pragma once
// Hints in two parts, "short|long": the short part is the tooltip, the long part goes to the main
// window's status bar. A hint without a bar serves as both. The whole hint is kept as the status
// tip, so the window can take its long part whenever the current hint changes.

#include <QString>

class QAction;
class QWidget;

namespace kestrel {

QString GetShortHint(const QString& hint);
QString GetLongHint(const QString& hint);

void setHint(QWidget* widget, const QString& hint);
void setHint(QAction* action, const QString& hint);

// Keeps `panel` and everything in it from showing tooltips; status-bar hints stay.
void suppressToolTips(QWidget* panel);

} // namespace kestrel
