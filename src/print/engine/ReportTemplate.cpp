/*
 * Resolves a page's paper to a sheet size in millimetres: a known name wins over the page's own
 * measures, and the orientation is applied last.
 */
#include "print/engine/ReportTemplate.h"

namespace kestrel::report {

QSizeF namedPaperMm(const QString& paper)
{
    if (paper.compare(QLatin1String("A3"), Qt::CaseInsensitive) == 0)
        return {297, 420};
    if (paper.compare(QLatin1String("A4"), Qt::CaseInsensitive) == 0)
        return {210, 297};
    if (paper.compare(QLatin1String("A5"), Qt::CaseInsensitive) == 0)
        return {148, 210};
    if (paper.compare(QLatin1String("Letter"), Qt::CaseInsensitive) == 0)
        return {215.9, 279.4};
    return {};
}

QSizeF ReportPage::sheetMm() const
{
    QSizeF s = namedPaperMm(paper);
    if (s.isEmpty())
        s = QSizeF(paperWidth.mm(), paperHeight.mm());
    // Both sources are portrait sizes, so landscape swaps the sides: A4 becomes 297 by 210.
    return orientation == Orientation::Landscape ? s.transposed() : s;
}

} // namespace kestrel::report
