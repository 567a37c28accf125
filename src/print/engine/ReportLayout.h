#pragma once
// The layout step: a template over its data sets becomes pages of positioned draw items, in mm
// from the top-left corner of each sheet. On a page the title bands come first (first page only),
// then the page headers, then the master data bands, one per row of their data set in the order the
// data set gives, and after the last row the summary bands; the page footers sit at the bottom of
// every page. A band that does not fit the rest of a page starts a new one; "new page per row" starts
// one for every row after the first.
//
// Binding happens in the constructor: a reference to a missing data set or field throws BindError
// before anything is laid out. Texts that had to be cut are listed in the result's warnings. A growing
// band takes the height of its lowest object after its growing texts have grown; the other objects
// keep their places.

#include "print/engine/Barcode.h"
#include "print/engine/ExpressionBinder.h"
#include "print/engine/ReportTemplate.h"

#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <memory>
#include <vector>

namespace kestrel::report {

class ReportDataSet;

struct DrawItem
{
    ObjectKind kind = ObjectKind::Text;
    QString objectName;
    QRectF rectMm;

    // Text: lines as broken by the fitter, each drawn in a row of lineHeightMm starting at
    // textRectMm's top, aligned within textRectMm's width.
    std::vector<QString> lines;
    FontDef font; // at the size the fitter chose
    QColor textColor;
    HAlign hAlign = HAlign::Left;
    QRectF textRectMm;
    double lineHeightMm = 0;

    Frame frame;
    std::optional<QColor> fill;

    Stroke line;
    QPointF fromMm, toMm; // line
    Mm cornerRadius;

    PictureFormat pictureFormat = PictureFormat::Png;
    QByteArray pictureData;
    bool keepAspect = true;

    bool checked = false;
    CheckMark mark = CheckMark::Cross;

    // Rich text: the markup as laid out (sanitized, field values in it); `lines` holds its text line
    // by line and textRectMm the area it is drawn in.
    QString richHtml;

    // Barcode: the data as encoded and its modules, drawn within rectMm (quiet zone included).
    Symbology symbology = Symbology::Qr;
    QString barcodeData;
    BarcodeMatrix barcode;

    // The whole text of a text item, lines joined with blanks.
    QString text() const;
};

// What an object draws whatever the data: its place within its band, frame, fill and line, and the
// whole of a line, rectangle or picture and a check box's mark. Texts, a check box's state and a
// barcode's data are the binding's part.
DrawItem drawnShape(const ReportObject& ob);

struct LaidPage
{
    QSizeF sizeMm;
    std::vector<DrawItem> items;
};

struct LaidReport
{
    QString title;
    std::vector<LaidPage> pages;
    QStringList warnings;
};

class ReportLayout
{
public:
    ReportLayout(const ReportTemplate& t, std::vector<ReportDataSet*> dataSets);
    ~ReportLayout();

    // Every page (every page still to come, after nextPage()), walking the data sets from their
    // first rows.
    LaidReport run();

    // Page by page, for a preview that shows the first page before the last is laid out. A page is
    // laid out when it is asked for; atEnd() may lay out the next one to tell.
    bool atEnd();
    LaidPage nextPage();
    // The warnings of the pages laid out so far.
    const QStringList& warnings() const;

private:
    struct Bound;
    struct Output;
    class PageBuilder;
    bool fill();
    ReportTemplate m_template;
    ExpressionBinder m_binder;
    std::vector<ReportDataSet*> m_dataSets;
    std::unique_ptr<Bound> m_bound;
    std::unique_ptr<Output> m_out;
    std::unique_ptr<PageBuilder> m_builder;
    size_t m_nextTemplatePage = 0;
    bool m_begun = false;
};

} // namespace kestrel::report
