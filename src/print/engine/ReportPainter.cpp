/*
 * Turns laid-out pages from millimetres into painter calls and wraps that drawing for an image, a
 * PDF and a series of PNG files. paintPage builds a Scale from the painter's device, takes the
 * items in their stored order, so a later one covers an earlier one, and hands most kinds to a
 * helper. The helpers rely on the positions and line breaks in the DrawItem; rich text alone is
 * laid out again, from its markup. Both file writers draw into an AtomicFile, commit it after the
 * drawing and turn a FileWriteError into an ExportError that names the file.
 */
#include "print/engine/ReportPainter.h"

#include "data/AtomicFile.h"
#include "data/SelfContainedSvg.h"
#include "print/engine/RichText.h"
#include "print/engine/TextFitter.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSvgRenderer>

namespace kestrel::report {

using namespace Qt::StringLiterals;

namespace {

// Millimetres to the device's units.
class Scale
{
public:
    // At the 1200 dpi writePdf sets, a millimetre is 1200 / 25.4 = 47.24 units, so a 210 mm sheet
    // is about 9921 units wide.
    Scale(const QPaintDevice& device, QPointF offsetMm)
        : m_x(device.logicalDpiX() / 25.4), m_y(device.logicalDpiY() / 25.4), m_offset(offsetMm)
    {
    }
    // The offset is added before scaling, so it shifts the drawing by the same physical distance
    // on every device.
    QPointF point(QPointF mm) const { return {(mm.x() + m_offset.x()) * m_x, (mm.y() + m_offset.y()) * m_y}; }
    QRectF rect(const QRectF& mm) const { return {point(mm.topLeft()), point(mm.bottomRight())}; }
    // Stroke widths and corner radii use the horizontal resolution and take no offset.
    double length(double mm) const { return mm * m_x; }

private:
    double m_x, m_y;
    QPointF m_offset;
};

Qt::PenStyle penStyle(LineStyle s)
{
    switch (s) {
    case LineStyle::Solid:
        return Qt::SolidLine;
    case LineStyle::Dash:
        return Qt::DashLine;
    case LineStyle::Dot:
        return Qt::DotLine;
    case LineStyle::DashDot:
        return Qt::DashDotLine;
    case LineStyle::DashDotDot:
        return Qt::DashDotDotLine;
    }
    // Reached only by a value outside the enumeration.
    return Qt::SolidLine;
}

QPen pen(const Stroke& l, const Scale& s)
{
    // Square caps run half the width past each end, so two frame sides meeting at a corner fill
    // it. Qt draws a pen of width 0 as a one-pixel line, which is why callers that mean "no
    // border" test the width first.
    QPen p(l.color, s.length(l.width.mm()), penStyle(l.style), Qt::SquareCap, Qt::MiterJoin);
    return p;
}

void paintFrame(QPainter& p, const DrawItem& d, const Scale& s)
{
    const QRectF r = s.rect(d.rectMm);
    // The strokes are centred on the rectangle's edges, half inside and half outside, so the
    // shared edge of two adjoining cells gets both lines in one place.
    const std::pair<const std::optional<Stroke>*, QLineF> sides[] = {
        {&d.frame.left, QLineF(r.topLeft(), r.bottomLeft())},
        {&d.frame.top, QLineF(r.topLeft(), r.topRight())},
        {&d.frame.right, QLineF(r.topRight(), r.bottomRight())},
        {&d.frame.bottom, QLineF(r.bottomLeft(), r.bottomRight())}};
    for (const auto& [line, segment] : sides)
        if (*line && line->value().width.hundredths > 0) {
            p.setPen(pen(**line, s));
            p.drawLine(segment);
        }
}

// Nothing is wrapped here. Line i starts at the top plus i * lineHeightMm and is scaled on its
// own, so no rounding adds up down the text: with a top of 20 mm and rows of 4 mm the third line
// starts at 28 mm.
void paintText(QPainter& p, const DrawItem& d, const Scale& s)
{
    if (d.lines.empty())
        return;
    QFont font = reportFont(d.font, d.font.sizePt);
    p.setFont(font);
    p.setPen(d.textColor);
    Qt::Alignment align = Qt::AlignTop;
    align |= d.hAlign == HAlign::Center  ? Qt::AlignHCenter
             : d.hAlign == HAlign::Right ? Qt::AlignRight
                                         : Qt::AlignLeft;
    // Measured for the painter's own device, so that the advance and the row width below are in
    // the same units.
    const QFontMetricsF metrics(font, p.device());
    // The share of the row's width at which the alignment holds the text; squeezing must leave
    // this point in place.
    const double anchor = d.hAlign == HAlign::Center ? 0.5 : d.hAlign == HAlign::Right ? 1.0 : 0.0;
    for (size_t i = 0; i < d.lines.size(); ++i) {
        const QRectF rowMm(d.textRectMm.left(), d.textRectMm.top() + double(i) * d.lineHeightMm,
                           d.textRectMm.width(), d.lineHeightMm);
        const QRectF row = s.rect(rowMm);
        const double wide = metrics.horizontalAdvance(d.lines[i]);
        // The second test keeps a zero width away from the division below.
        if (wide <= row.width() || wide <= 0) {
            p.drawText(row, int(align | Qt::TextDontClip), d.lines[i]);
            continue;
        }
        // A line measured to fit comes out a little wider on a coarse device, whose glyphs keep
        // whole pixels: it is squeezed into its row rather than run over the next cell's rule.
        const double at = row.left() + row.width() * anchor;
        p.save();
        p.translate(at, 0);
        p.scale(row.width() / wide, 1);
        p.translate(-at, 0);
        p.drawText(QRectF(at - wide * anchor, row.top(), wide, row.height()), int(align | Qt::TextDontClip),
                   d.lines[i]);
        p.restore();
    }
}

void paintPicture(QPainter& p, const DrawItem& d, const Scale& s)
{
    QRectF target = s.rect(d.rectMm);
    // Gives the largest rectangle of the picture's proportions, centred in the target: 400 by 200
    // in a target of 100 by 100 becomes 100 by 50, 25 below the top. Without keepAspect or a
    // natural size the picture fills the target.
    auto fitted = [&](QSizeF natural) {
        if (!d.keepAspect || natural.isEmpty())
            return target;
        const QSizeF size = natural.scaled(target.size(), Qt::KeepAspectRatio);
        return QRectF(target.center() - QPointF(size.width() / 2, size.height() / 2), size);
    };
    if (d.pictureFormat == PictureFormat::Svg) {
        QSvgRenderer svg(selfContainedSvg(d.pictureData));
        svg.render(&p, fitted(svg.defaultSize()));
    } else {
        // Bytes that do not decode give a null image, for which drawImage paints nothing.
        const QImage image = QImage::fromData(d.pictureData, "PNG");
        p.drawImage(fitted(image.size()), image);
    }
}

void paintCheckBox(QPainter& p, const DrawItem& d, const Scale& s)
{
    const QRectF r = s.rect(d.rectMm);
    if (d.line.width.hundredths > 0) {
        p.setPen(pen(d.line, s));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
    if (!d.checked)
        return;
    // The mark takes the border's colour but not its dashes, and is at least 0.3 mm thick, so it
    // shows even when the border has width 0.
    QPen mark = pen(d.line, s);
    mark.setStyle(Qt::SolidLine);
    mark.setWidthF(std::max(mark.widthF(), s.length(0.3)));
    p.setPen(mark);
    // A fifth is left free on each side: a box of 5 mm leaves 3 mm for the mark.
    const QRectF in = r.adjusted(r.width() * 0.2, r.height() * 0.2, -r.width() * 0.2, -r.height() * 0.2);
    if (d.mark == CheckMark::Cross) {
        p.drawLine(in.topLeft(), in.bottomRight());
        p.drawLine(in.bottomLeft(), in.topRight());
    } else {
        const QPointF points[] = {{in.left(), in.center().y()},
                                  {in.left() + in.width() * 0.4, in.bottom()},
                                  {in.right(), in.top()}};
        p.drawPolyline(points, 3);
    }
}

void paintBarcode(QPainter& p, const DrawItem& d, const Scale& s)
{
    const BarcodeMatrix& m = d.barcode;
    if (m.empty())
        return;
    const QRectF r = s.rect(d.rectMm);
    // paintPage has already painted a given fill; otherwise white goes under the symbol and its
    // quiet zone.
    if (!d.fill)
        p.fillRect(r, Qt::white);
    // A run of dark modules in a row is one rectangle.
    QList<QRectF> dark;
    // Collects the dark runs of a row as half-open column ranges: dark, dark, light, dark gives 0
    // to 2 and 3 to 4. The column at end is light or past the row, so the search resumes after it.
    auto runs = [&](int row, auto rectOf) {
        for (int c = 0; c < m.columns;) {
            int end = c;
            while (end < m.columns && m.isDark(row, end))
                ++end;
            if (end > c)
                dark.append(rectOf(c, end));
            c = end + 1;
        }
    };
    if (m.rows == 1) {
        // Bars across the whole width less the quiet zone, the object's whole height.
        const double module = r.width() / (m.columns + 2 * m.quietZone);
        // 100 columns with a quiet zone of 10 in a width of 60 give modules of 0.5 and a first bar
        // 5 from the left edge.
        const double left = r.left() + m.quietZone * module;
        runs(0, [&](int c, int end) {
            return QRectF(left + c * module, r.top(), (end - c) * module, r.height());
        });
    } else {
        // Square modules, as large as the object allows, centred.
        const double module =
            std::min(r.width() / (m.columns + 2 * m.quietZone), r.height() / (m.rows + 2 * m.quietZone));
        // The smaller quotient keeps the quiet zone free on all four sides. For 21 by 21 modules
        // with a quiet zone of 4 in 29 by 40, the module is 1 and the symbol starts at 4 and 9.5.
        const QPointF origin = r.center() - QPointF(m.columns * module / 2, m.rows * module / 2);
        for (int row = 0; row < m.rows; ++row)
            runs(row, [&](int c, int end) {
                return QRectF(origin.x() + c * module, origin.y() + row * module, (end - c) * module, module);
            });
    }
    // Without antialiasing: neighbouring modules meet without a seam.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // An outline would widen the dark modules at the expense of the light ones.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRects(dark);
    p.restore();
}

} // namespace

// The painter must be active, since its device supplies the resolution. The caller's pen, brush
// and hints are restored at the end.
void paintPage(QPainter& painter, const LaidPage& page, QPointF offsetMm)
{
    const Scale s(*painter.device(), offsetMm);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const DrawItem& d : page.items) {
        // The fill goes under the content. A rectangle fills itself below, because a plain fill
        // would show outside its rounded corners.
        if (d.fill && d.kind != ObjectKind::Rectangle)
            painter.fillRect(s.rect(d.rectMm), *d.fill);
        switch (d.kind) {
        case ObjectKind::Text:
            paintText(painter, d, s);
            break;
        case ObjectKind::Line:
            painter.setPen(pen(d.line, s));
            painter.drawLine(s.point(d.fromMm), s.point(d.toMm));
            break;
        case ObjectKind::Rectangle: {
            painter.setPen(d.line.width.hundredths > 0 ? pen(d.line, s) : QPen(Qt::NoPen));
            painter.setBrush(d.fill ? QBrush(*d.fill) : QBrush(Qt::NoBrush));
            const double radius = s.length(d.cornerRadius.mm());
            painter.drawRoundedRect(s.rect(d.rectMm), radius, radius);
            painter.setBrush(Qt::NoBrush);
            break;
        }
        case ObjectKind::Picture:
            paintPicture(painter, d, s);
            break;
        case ObjectKind::CheckBox:
            paintCheckBox(painter, d, s);
            break;
        case ObjectKind::Barcode:
            paintBarcode(painter, d, s);
            break;
        case ObjectKind::RichText:
            // Empty markup needs no document; the item's fill and frame are drawn all the same.
            if (!d.richHtml.isEmpty()) {
                const auto doc = richDocument(d.richHtml, d.font, d.hAlign, d.textRectMm.width());
                paintRichDocument(painter, *doc, s.rect(d.textRectMm), d.textRectMm.width(), d.textColor);
            }
            break;
        }
        // The frame comes last so that the content cannot cover it. Lines and rectangles have only
        // their own stroke.
        if (d.kind != ObjectKind::Line && d.kind != ObjectKind::Rectangle)
            paintFrame(painter, d, s);
    }
    painter.restore();
}

QImage renderPage(const LaidPage& page, int dpi)
{
    // A4 at 96 dpi gives 794 by 1123 pixels.
    const QSize pixels(int(std::lround(page.sizeMm.width() * dpi / 25.4)),
                       int(std::lround(page.sizeMm.height() * dpi / 25.4)));
    QImage image(pixels, QImage::Format_RGB32);
    // The image derives its logical dpi from these values, and Scale reads it; without them the
    // drawing would not match the pixel size. 96 dpi is 3780 dots per metre.
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // A new QImage has undefined pixels, so it is filled before painting.
    image.fill(Qt::white);
    QPainter p(&image);
    paintPage(p, page);
    return image;
}

void writePdf(const LaidReport& report, const QString& fileName)
{
    // Always throws, so the code after the empty check can count on a first page.
    auto fail = [&](const QString& why) {
        throw ExportError(u"Файл PDF «%1» не записан: %2."_s.arg(QDir::toNativeSeparators(fileName), why));
    };
    if (report.pages.empty())
        fail(u"в отчете нет ни одной страницы"_s);
    try {
        AtomicFile file(fileName);
        {
            // The writer does not check its writes; the file's device remembers a failed one.
            QPdfWriter pdf(&file.device());
            pdf.setResolution(1200);
            pdf.setTitle(report.title);
            pdf.setCreator(u"Kestrel"_s);
            // With no margins the painter's origin is the corner of the sheet, from which the
            // items are measured.
            auto setPage = [&](const LaidPage& page) {
                pdf.setPageSize(QPageSize(page.sizeMm, QPageSize::Millimeter));
                pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
            };
            setPage(report.pages.front());
            QPainter painter;
            if (!painter.begin(&pdf))
                file.fail(u"не удалось начать рисование"_s);
            // After a failed begin() the painter is inactive, and both the loop and end() are
            // passed over.
            for (size_t i = 0; painter.isActive() && i < report.pages.size(); ++i) {
                if (i > 0) {
                    // The size applies to the page started next, so it is set before newPage(), as
                    // it was before begin() for the first page.
                    setPage(report.pages[i]);
                    pdf.newPage();
                }
                paintPage(painter, report.pages[i]);
            }
            // Called explicitly because the destructor could not report a failure.
            if (painter.isActive() && !painter.end())
                file.fail(u"не удалось завершить документ"_s);
        }
        // The painter and the writer are destroyed by now, so nothing of the document is still to
        // be written.
        file.commit();
    } catch (const FileWriteError& e) {
        fail(e.cause());
    }
}

QStringList writePng(const LaidReport& report, const QString& folder, const QString& baseName, int dpi)
{
    QStringList written;
    for (size_t i = 0; i < report.pages.size(); ++i) {
        // Numbers start at 1 and are padded to three digits: 007 for the seventh page, 1000 in
        // full.
        const QString path =
            QDir(folder).filePath(u"%1-%2.png"_s.arg(baseName).arg(i + 1, 3, 10, QChar(u'0')));
        try {
            // Each page is committed by itself, so the files before a failing page stay in the
            // folder.
            AtomicFile file(path);
            if (!renderPage(report.pages[i], dpi).save(&file.device(), "PNG"))
                file.fail(u"не удалось записать изображение PNG"_s);
            file.commit();
        } catch (const FileWriteError& e) {
            throw ExportError(u"Файл «%1» не записан: %2."_s.arg(QDir::toNativeSeparators(path), e.cause()));
        }
        written << path;
    }
    return written;
}

} // namespace kestrel::report
