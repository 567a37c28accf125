#pragma once
// Rich text objects: a safe subset of HTML, laid out and drawn by Qt's text document at the
// layout's measuring resolution, so that its lines break alike on every device.
//
// The subset: b, strong, i, em, u, s, sub, sup, br, p, div, span, and font with a color="#rrggbb"
// (every other attribute is dropped). Any other tag (img, a, script, style, table, …) is shown as
// the text it is written as, so nothing outside the template is ever read. Field values put into a
// rich text are text, never markup: their "<" and "&" print as such and a line break is a <br>.

#include "print/engine/ReportTemplate.h"

#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <memory>

class QPainter;

namespace kestrel::report {

// The markup with everything outside the subset made text.
QString sanitizedRichText(const QString& html);

// The document of sanitized markup in `font`, `widthMm` wide, aligned by `align`, laid out on the
// measuring device (its units: pixels at MeasuringDpi).
std::unique_ptr<QTextDocument> richDocument(const QString& html, const FontDef& font, HAlign align,
                                            double widthMm);
double richHeightMm(QTextDocument& document);
// The text of the document, one entry per laid-out line.
QStringList richLines(QTextDocument& document);

// Draws the document into `target` (device units of the painter), clipped to it.
void paintRichDocument(QPainter& painter, QTextDocument& document, const QRectF& target, double widthMm,
                       const QColor& color);

} // namespace kestrel::report
