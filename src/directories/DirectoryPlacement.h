#pragma once
// The directory windows keep their placement in "Kestrel2.ini", one section per window.

#include <QString>

class QWidget;

namespace kestrel {

inline constexpr char DirectoriesIni[] = "Kestrel2.ini";

QString directoriesIniPath();
void restoreFormPlacement(QWidget& window, const QString& section);
// Failures to write the file go to the general error display: a window must close regardless.
void storeFormPlacement(const QWidget& window, const QString& section);

} // namespace kestrel
