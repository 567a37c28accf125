#pragma once
// Shared by the print tests: templates built in code and reading a PDF back through poppler's
// command-line tools.

#include "QtPrint.h"
#include "print/engine/ReportTemplate.h"

#include <QRectF>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace kestrel::test {

using report::Mm;

report::ReportObject textObject(const QString& name, const QString& text, Mm x, Mm y, Mm w, Mm h);
// An A4 portrait page with margins 20/10/10/10 mm (left, top, right, bottom).
report::ReportPage a4Page();
report::Band band(report::BandKind kind, const QString& name, Mm height,
                  std::vector<report::ReportObject> objects);

// A word of a PDF page as poppler reads it: its text and box in mm from the sheet's top-left.
struct PdfWord
{
    int page = 0; // from 0
    QString text;
    QRectF boxMm;
};
struct PdfText
{
    std::vector<QSizeF> pagesMm;
    std::vector<PdfWord> words;
    // The words of a page joined with blanks, in reading order.
    QString pageText(int page) const;
    // The first word on `page` equal to `text`; fails the test when there is none.
    const PdfWord* find(int page, const QString& text) const;
};
// Runs `pdftotext -bbox-layout`; fails the test when the tool is missing or the file unreadable.
PdfText readPdf(const QString& fileName);
// `pdffonts` output.
QString pdfFonts(const QString& fileName);

} // namespace kestrel::test
