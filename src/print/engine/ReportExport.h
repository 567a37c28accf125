#pragma once
// The laid-out pages as documents of other programs:
// - HTML: one self-contained file (UTF-8) with a sheet per page at its paper size in mm; rules,
//   frames, rectangles, check boxes and barcodes are an SVG drawing in mm under the sheet, every
//   line of text an absolutely positioned block in mm with its font, so the page looks as printed
//   in a browser and prints from it at 100 %.
// - CSV: one row per object that shows text (text objects with a text, barcodes with their data),
//   in page order: page number, object name, kind, x, y, width, height in mm, the text (wrapped
//   lines joined with blanks). UTF-8 with a byte-order mark, ";" between fields, decimal commas,
//   CRLF: what a Russian spreadsheet opens as it is.
// - Plain text: the page text in reading order, top to bottom and left to right: the lines that
//   share a row on the page share a line of text, each starting near the column of its place on
//   the page (2 mm a character, counted from the page's leftmost text); pages are separated by a form feed.
//   UTF-8, LF.
// Each writer replaces the file as a whole and leaves an old one as it was on a failure
// (ExportError).

#include "print/engine/ReportLayout.h"

#include <QByteArray>
#include <QString>

namespace kestrel::report {

QByteArray htmlOf(const LaidReport& report);
QByteArray csvOf(const LaidReport& report);
QString textOf(const LaidReport& report);

void writeHtml(const LaidReport& report, const QString& fileName);
void writeCsv(const LaidReport& report, const QString& fileName);
void writeText(const LaidReport& report, const QString& fileName);

} // namespace kestrel::report
