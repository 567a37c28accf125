#pragma once
// The calibration page that finds a printer's feed offset: a frame exactly 10 mm inside every edge
// of an A4 sheet, millimetre rulers from the top-left corner of the frame, and what to measure.
// Printed with the offset the printer has now, the frame's distance from the sheet's left and top
// edges, less 10 mm, is what to add to that offset.

#include "print/engine/ReportLayout.h"

#include <QPointF>
#include <QString>
#include <optional>

namespace kestrel::print {

report::LaidPage calibrationPage();

// "1,5; -0.5" (right; down, in mm, either decimal sign) as an offset; nullopt for anything else.
std::optional<QPointF> parseOffset(const QString& text);
QString offsetText(QPointF mm);

} // namespace kestrel::print
