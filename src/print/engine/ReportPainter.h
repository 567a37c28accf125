#pragma once
// Drawing laid-out pages onto any QPainter device, and the two outputs that need no window: a PDF
// file (vector drawing, selectable text, the fonts embedded in it) and one PNG file per page. The
// painter works in the device's own units from its resolution, so a print, a PDF and a picture of the
// same page are the same drawing.

#include "print/engine/ReportLayout.h"

#include <QImage>
#include <QString>
#include <QStringList>

class QPainter;

namespace kestrel::report {

class ExportError : public Error
{
public:
    using Error::Error;
};

// Draws a page with its top-left corner at the painter's origin. `offsetMm` shifts the drawing
// (a printer's feed offset).
void paintPage(QPainter& painter, const LaidPage& page, QPointF offsetMm = {});

// A page as a picture at `dpi`, white behind.
QImage renderPage(const LaidPage& page, int dpi);

// Writes every page to one PDF; on a failure the file is left as it was.
void writePdf(const LaidReport& report, const QString& fileName);
// Writes <folder>/<baseName>-001.png, … one per page and returns their paths.
QStringList writePng(const LaidReport& report, const QString& folder, const QString& baseName, int dpi);

} // namespace kestrel::report
