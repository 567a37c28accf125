/*
 * Turns laid-out pages into HTML, CSV or plain text, each built whole in memory and then written
 * by replacing the file in one go. For HTML, htmlPage() splits the items of a page into one SVG
 * drawing and a run of absolutely placed blocks, both in mm, with a helper giving the markup of
 * each kind. CSV and plain text walk the same items but keep only those that carry text. Nothing
 * is remembered between calls, so they may come in any order.
 */
#include "print/engine/ReportExport.h"

#include "data/AtomicFile.h"
#include "data/SelfContainedSvg.h"
#include "print/engine/ReportPainter.h"
#include "print/engine/TemplateNames.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrel::report {

using namespace Qt::StringLiterals;

namespace {

// QString::number() writes a decimal point whatever the locale, which SVG and CSS need; 10 becomes
// "10.00".
QString num(double v)
{
    return QString::number(v, 'f', 2);
}

// Replaces <, >, & and the double quote, so the result can stand in element text and in
// double-quoted attributes.
QString escaped(const QString& s)
{
    return s.toHtmlEscaped();
}

QString colorText(const QColor& c)
{
    // HexRgb drops the alpha, so a translucent colour takes the rgba() form, with alpha from 0 to
    // 1.
    return c.alpha() == 255
               ? c.name(QColor::HexRgb)
               : u"rgba(%1,%2,%3,%4)"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

// The pattern scales with the line: a dash is 4 widths long, a dot 1, the gap 2 (1 in a purely
// dotted line). A DashDot line of 0.5 mm gives "2.00 1.00 0.50 1.00".
QString dashes(const Stroke& s)
{
    // Thinner lines take the pattern of a 0.1 mm line, or the dashes would be too short to tell
    // apart.
    const double w = std::max(s.width.mm(), 0.1);
    switch (s.style) {
    case LineStyle::Solid:
        return {};
    case LineStyle::Dash:
        return u" stroke-dasharray=\"%1 %2\""_s.arg(num(4 * w), num(2 * w));
    case LineStyle::Dot:
        return u" stroke-dasharray=\"%1 %1\""_s.arg(num(w));
    case LineStyle::DashDot:
        return u" stroke-dasharray=\"%1 %2 %3 %2\""_s.arg(num(4 * w), num(2 * w), num(w));
    case LineStyle::DashDotDot:
        return u" stroke-dasharray=\"%1 %2 %3 %2 %3 %2\""_s.arg(num(4 * w), num(2 * w), num(w));
    }
    return {};
}

QString svgLine(QPointF a, QPointF b, const Stroke& s)
{
    // A width of zero means no line, not the thinnest one a renderer can draw.
    if (s.width.hundredths <= 0)
        return {};
    return u"<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\" stroke-width=\"%6\"%7/>\n"_s.arg(
        num(a.x()), num(a.y()), num(b.x()), num(b.y()), colorText(s.color), num(s.width.mm()), dashes(s));
}

// The four sides are independent optional strokes, so each is a line of its own, centred on the
// edge of the rectangle.
QString svgFrame(const DrawItem& d)
{
    const QRectF r = d.rectMm;
    QString out;
    if (d.frame.left)
        out += svgLine(r.topLeft(), r.bottomLeft(), *d.frame.left);
    if (d.frame.top)
        out += svgLine(r.topLeft(), r.topRight(), *d.frame.top);
    if (d.frame.right)
        out += svgLine(r.topRight(), r.bottomRight(), *d.frame.right);
    if (d.frame.bottom)
        out += svgLine(r.bottomLeft(), r.bottomRight(), *d.frame.bottom);
    return out;
}

// A rectangle; one without a stroke of its own says so, since renderers differ in their default.
QString svgRect(const QRectF& r, const QString& attributes)
{
    // The search includes the equals sign, so a stroke-width or stroke-dasharray alone does not
    // count as a stroke.
    const QString stroke = attributes.contains(u"stroke="_s) ? QString() : u" stroke=\"none\""_s;
    return u"<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" %5%6/>\n"_s.arg(
        num(r.x()), num(r.y()), num(r.width()), num(r.height()), attributes, stroke);
}

// The modules as rectangles, placed as the painter places them.
QString svgBarcode(const DrawItem& d)
{
    const BarcodeMatrix& m = d.barcode;
    if (m.empty())
        return {};
    const QRectF r = d.rectMm;
    // Without a fill of its own the symbol gets a white ground, since the modules need contrast; a
    // given fill has already been drawn by htmlPage().
    QString out = d.fill ? QString() : svgRect(r, u"fill=\"#ffffff\""_s);
    QString path;
    if (m.rows == 1) {
        // A linear code fills the whole rectangle, quiet zones included: 95 columns with a quiet
        // zone of 10 on 57.5 mm give modules of 57.5 / 115 = 0.5 mm, and the first column starts 5
        // mm from the left edge.
        const double module = r.width() / (m.columns + 2 * m.quietZone);
        const double left = r.left() + m.quietZone * module;
        for (int c = 0; c < m.columns; ++c)
            if (m.isDark(0, c))
                path += u"M%1 %2h%3v%4h-%3z"_s.arg(num(left + c * module), num(r.top()),
                                                   QString::number(module, 'f', 4), num(r.height()));
    } else {
        // Matrix modules must stay square, so the tighter direction sets their size and the symbol
        // is centred in the rest. 21 by 21 modules with a quiet zone of 4 in 29 by 40 mm give
        // min(1, 1.38) = 1 mm.
        const double module =
            std::min(r.width() / (m.columns + 2 * m.quietZone), r.height() / (m.rows + 2 * m.quietZone));
        const QPointF origin = r.center() - QPointF(m.columns * module / 2, m.rows * module / 2);
        // Four decimals, because two would leave gaps: modules 0.2547 mm apart but drawn 0.25 mm
        // wide do not touch.
        const QString side = QString::number(module, 'f', 4);
        for (int row = 0; row < m.rows; ++row)
            for (int c = 0; c < m.columns; ++c)
                if (m.isDark(row, c))
                    path +=
                        u"M%1 %2h%3v%3h-%3z"_s.arg(QString::number(origin.x() + c * module, 'f', 4),
                                                   QString::number(origin.y() + row * module, 'f', 4), side);
    }
    // All dark modules share one path; crispEdges asks the renderer not to blur the seams between
    // neighbours.
    return out + u"<path fill=\"#000000\" stroke=\"none\" shape-rendering=\"crispEdges\" d=\""_s + path +
           u"\"/>\n"_s;
}

QString svgCheckBox(const DrawItem& d)
{
    const QRectF r = d.rectMm;
    QString out;
    if (d.line.width.hundredths > 0)
        out += svgRect(r, u"fill=\"none\" stroke=\"%1\" stroke-width=\"%2\""_s.arg(colorText(d.line.color),
                                                                                   num(d.line.width.mm())));
    if (!d.checked)
        return out;
    // The mark is solid whatever the style of the box and at least 0.3 mm thick, so it shows even
    // where the box has no outline.
    Stroke mark = d.line;
    mark.style = LineStyle::Solid;
    mark.width = std::max(mark.width, Mm::fromHundredths(30));
    // The mark keeps a fifth of the box free on each side: in a box of 5 mm it spans 3 mm.
    const QRectF in = r.adjusted(r.width() * 0.2, r.height() * 0.2, -r.width() * 0.2, -r.height() * 0.2);
    if (d.mark == CheckMark::Cross)
        return out + svgLine(in.topLeft(), in.bottomRight(), mark) +
               svgLine(in.bottomLeft(), in.topRight(), mark);
    // The tick is two strokes meeting at the bottom, 40 % along. In a 5 mm box at the origin it
    // runs from (1, 2.5) to (2.2, 4) and up to (4, 1).
    return out + svgLine({in.left(), in.center().y()}, {in.left() + in.width() * 0.4, in.bottom()}, mark) +
           svgLine({in.left() + in.width() * 0.4, in.bottom()}, in.topRight(), mark);
}

// The alignment and font of a text item as CSS declarations: "text-align:…;font-family:…".
QString htmlTextStyle(const DrawItem& d)
{
    const QString align = d.hAlign == HAlign::Center  ? u"center"_s
                          : d.hAlign == HAlign::Right ? u"right"_s
                                                      : u"left"_s;
    // The declarations end up inside a double-quoted style attribute, hence the escaped family
    // name.
    QString style = u"text-align:%1;font-family:'%2';font-size:%3pt"_s.arg(align, escaped(d.font.family),
                                                                           QString::number(d.font.sizePt));
    if (d.font.bold)
        style += u";font-weight:bold"_s;
    if (d.font.italic)
        style += u";font-style:italic"_s;
    if (d.font.underline)
        style += u";text-decoration:underline"_s;
    // Black is what the page shows anyway, so it is left out to keep the markup short.
    if (d.textColor != Qt::black)
        style += u";color:"_s + colorText(d.textColor);
    return style;
}

// One block per laid-out line, so the browser keeps the line breaks of the layout and does not
// wrap the text anew.
QString htmlText(const DrawItem& d)
{
    QString out;
    const QString style = htmlTextStyle(d);
    for (size_t i = 0; i < d.lines.size(); ++i) {
        // With the text at 20 mm and lines of 4.5 mm, the third line (i = 2) lies at 29 mm.
        const double top = d.textRectMm.top() + double(i) * d.lineHeightMm;
        // All values go into a single arg() call. Chained calls would also replace a "%1" that
        // happens to stand in the report's own text.
        out += u"<div class=\"t\" style=\"left:%1mm;top:%2mm;width:%3mm;height:%4mm;line-height:%4mm;"
               "%5\">%6</div>\n"_s.arg(num(d.textRectMm.left()), num(top), num(d.textRectMm.width()),
                                       num(d.lineHeightMm), style, escaped(d.lines[i]));
    }
    return out;
}

// The markup as it is (already limited to the subset), in a block at its place with its font.
QString htmlRichText(const DrawItem& d)
{
    if (d.richHtml.isEmpty())
        return {};
    // The block has a fixed height and its class hides the overflow, so text too tall for its
    // place is cut off here as well.
    return u"<div class=\"r\" style=\"left:%1mm;top:%2mm;width:%3mm;height:%4mm;%5\">%6</div>\n"_s.arg(
        num(d.textRectMm.left()), num(d.textRectMm.top()), num(d.textRectMm.width()),
        num(d.textRectMm.height()), htmlTextStyle(d), d.richHtml);
}

QString htmlPicture(const DrawItem& d)
{
    const bool svg = d.pictureFormat == PictureFormat::Svg;
    // Whatever is not SVG is labelled as PNG. The data goes into the src attribute itself, so the
    // page needs no second file.
    const QString type = svg ? u"image/svg+xml"_s : u"image/png"_s;
    const QByteArray data = svg ? selfContainedSvg(d.pictureData) : d.pictureData;
    // "contain" keeps the proportions inside the rectangle, "fill" stretches the picture to its
    // edges.
    return u"<img alt=\"\" style=\"position:absolute;left:%1mm;top:%2mm;width:%3mm;height:%4mm;"
           "object-fit:%5\" src=\"data:%6;base64,%7\">\n"_s.arg(
               num(d.rectMm.left()), num(d.rectMm.top()), num(d.rectMm.width()), num(d.rectMm.height()),
               d.keepAspect ? u"contain"_s : u"fill"_s, type, QString::fromLatin1(data.toBase64()));
}

QString htmlPage(const LaidPage& p)
{
    const QString w = num(p.sizeMm.width()), h = num(p.sizeMm.height());
    // Two streams, written one after the other: text, rich text and pictures follow the SVG and so
    // lie above every shape of the page, whatever the order of the items.
    QString drawing, texts;
    for (const DrawItem& d : p.items) {
        // Other kinds get a plain background before their content; a rectangle sets its fill
        // below, together with its outline and corners.
        if (d.fill && d.kind != ObjectKind::Rectangle)
            drawing += svgRect(d.rectMm, u"fill=\"%1\""_s.arg(colorText(*d.fill)));
        switch (d.kind) {
        case ObjectKind::Text:
            texts += htmlText(d);
            break;
        case ObjectKind::Line:
            drawing += svgLine(d.fromMm, d.toMm, d.line);
            break;
        case ObjectKind::Rectangle: {
            // "none" has to be written out, since SVG fills a shape black by default.
            QString a = u"fill=\"%1\""_s.arg(d.fill ? colorText(*d.fill) : u"none"_s);
            if (d.line.width.hundredths > 0)
                a += u" stroke=\"%1\" stroke-width=\"%2\"%3"_s.arg(colorText(d.line.color),
                                                                   num(d.line.width.mm()), dashes(d.line));
            if (d.cornerRadius.hundredths > 0)
                a += u" rx=\"%1\""_s.arg(num(d.cornerRadius.mm()));
            drawing += svgRect(d.rectMm, a);
            break;
        }
        case ObjectKind::Picture:
            texts += htmlPicture(d);
            break;
        case ObjectKind::CheckBox:
            drawing += svgCheckBox(d);
            break;
        case ObjectKind::Barcode:
            drawing += svgBarcode(d);
            break;
        case ObjectKind::RichText:
            texts += htmlRichText(d);
            break;
        }
        // The frame follows the item's own fill and drawing, so that they do not cover it. Lines
        // and rectangles have only their own stroke.
        if (d.kind != ObjectKind::Line && d.kind != ObjectKind::Rectangle)
            drawing += svgFrame(d);
    }
    // The viewBox repeats the size in mm without units, which makes one SVG unit one mm; the svg
    // helpers rely on this when they write bare numbers.
    return u"<div class=\"page\" style=\"width:%1mm;height:%2mm\">\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1mm\" height=\"%2mm\" viewBox=\"0 0 %1 %2\">\n"_s
               .arg(w, h) +
           drawing + u"</svg>\n"_s + texts + u"</div>\n"_s;
}

// Quotes only a field that holds a separator, a quote or a line break, and doubles the quotes
// inside: a;"b" becomes "a;""b""".
QString csvField(const QString& s)
{
    if (!s.contains(u';') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r'))
        return s;
    QString q = s;
    q.replace(u"\""_s, u"\"\""_s);
    return u'"' + q + u'"';
}

// The comma is safe as a decimal sign only because fields are separated by ";".
QString decimal(double v)
{
    return QString::number(v, 'f', 2).replace(u'.', u',');
}

// `what` names the file in the message: "Файл HTML".
void writeBytes(const QByteArray& bytes, const QString& fileName, const QString& what)
{
    // Turns the storage error into one that names the kind of document and the file; other
    // exceptions pass through unchanged.
    try {
        AtomicFile::replace(fileName, bytes);
    } catch (const FileWriteError& e) {
        throw ExportError(
            u"%1 «%2» не записан: %3."_s.arg(what, QDir::toNativeSeparators(fileName), e.cause()));
    }
}

} // namespace

QByteArray htmlOf(const LaidReport& report)
{
    // .page is positioned so that the drawing and the blocks inside it count their places from the
    // sheet. For printing, the grey ground and the gaps between sheets go, and each sheet ends its
    // printed page.
    QString out =
        u"<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
        "<style>\n"
        "body{margin:0;padding:5mm;background:#808080}\n"
        ".page{position:relative;overflow:hidden;margin:0 auto 5mm;background:#ffffff}\n"
        ".page svg{position:absolute;left:0;top:0}\n"
        ".t{position:absolute;white-space:pre;overflow:visible}\n"
        ".r{position:absolute;overflow:hidden}\n.r p,.r div{margin:0}\n"
        "@page{margin:0}\n"
        "@media print{body{padding:0;background:none}.page{margin:0;break-after:page}}\n"
        "</style>\n</head>\n<body>\n"_s.arg(escaped(report.title));
    for (const LaidPage& p : report.pages)
        out += htmlPage(p);
    out += u"</body>\n</html>\n"_s;
    return out.toUtf8();
}

QByteArray csvOf(const LaidReport& report)
{
    // These titles and the list of values below must keep the same order and number.
    QString out = u"Страница;Объект;Вид;X, мм;Y, мм;Ширина, мм;Высота, мм;Текст\r\n"_s;
    for (size_t i = 0; i < report.pages.size(); ++i)
        for (const DrawItem& d : report.pages[i].items) {
            // Kinds without text yield an empty string here and are skipped below, as are text
            // objects with nothing in them.
            const QString text = d.kind == ObjectKind::Text || d.kind == ObjectKind::RichText ? d.text()
                                 : d.kind == ObjectKind::Barcode                              ? d.barcodeData
                                                                                              : QString();
            if (text.isEmpty())
                continue;
            // The object's whole rectangle, padding included, not the narrower place of its text.
            const QRectF& r = d.rectMm;
            out +=
                QStringList{
                    QString::number(i + 1), csvField(d.objectName), names::nameOf(names::objectKinds, d.kind),
                    decimal(r.x()),         decimal(r.y()),         decimal(r.width()),
                    decimal(r.height()),    csvField(text)}
                    .join(u';') +
                u"\r\n"_s;
        }
    // Without the byte-order mark a spreadsheet may read the Cyrillic text in a local 8-bit
    // encoding.
    return "\xEF\xBB\xBF" + out.toUtf8();
}

QString textOf(const LaidReport& report)
{
    constexpr double CharMm = 2.0;
    // One line of text: its vertical extent in mm and the left edge of its text rectangle. Centred
    // and right-aligned lines count from that edge too.
    struct Piece
    {
        double top, bottom, left;
        QString text;
    };
    QString out;
    for (size_t i = 0; i < report.pages.size(); ++i) {
        // The form feed goes before each page but the first, so the text does not end with one; a
        // page without text still leaves its mark.
        if (i > 0)
            out += u'\f';
        std::vector<Piece> pieces;
        for (const DrawItem& d : report.pages[i].items) {
            if (d.kind != ObjectKind::Text && d.kind != ObjectKind::RichText)
                continue;
            for (size_t k = 0; k < d.lines.size(); ++k) {
                // Blank lines are dropped, so vertical gaps on the page do not show in the text.
                if (d.lines[k].trimmed().isEmpty())
                    continue;
                const double top = d.textRectMm.top() + double(k) * d.lineHeightMm;
                pieces.push_back({top, top + d.lineHeightMm, d.textRectMm.left(), d.lines[k].trimmed()});
            }
        }
        // The stable sort leaves pieces at the same height in page order. The grouping below needs
        // the order by top edge.
        std::stable_sort(pieces.begin(), pieces.end(),
                         [](const Piece& a, const Piece& b) { return a.top < b.top; });
        // Columns count from the leftmost text of the page, not from the sheet's edge.
        double margin = std::numeric_limits<double>::max();
        for (const Piece& p : pieces)
            margin = std::min(margin, p.left);
        // A row holds the pieces whose middle lies within the first piece's height.
        for (size_t start = 0; start < pieces.size();) {
            // A row opened by a piece from 10 to 15 mm takes in one from 12 to 17 (middle 14.5)
            // and leaves one from 13 to 18 (middle 15.5) for the next row. Starting one past the
            // opener guarantees that the loop moves on.
            size_t end = start + 1;
            while (end < pieces.size() && (pieces[end].top + pieces[end].bottom) / 2 < pieces[start].bottom)
                ++end;
            std::vector<Piece> row(pieces.begin() + qsizetype(start), pieces.begin() + qsizetype(end));
            std::stable_sort(row.begin(), row.end(),
                             [](const Piece& a, const Piece& b) { return a.left < b.left; });
            QString line;
            for (const Piece& p : row) {
                // With the margin at 20 mm, a piece at 50 mm belongs in column (50 - 20) / 2 = 15.
                const qsizetype column = qsizetype(std::lround((p.left - margin) / CharMm));
                // At least one blank separates two pieces. Text that overruns its column pushes
                // the next piece right and nothing is overwritten: after 12 characters, a piece
                // meant for column 8 starts at 13.
                if (!line.isEmpty())
                    line += u' ';
                if (line.size() < column)
                    line += QString(column - line.size(), u' ');
                line += p.text;
            }
            out += line + u'\n';
            start = end;
        }
    }
    return out;
}

void writeHtml(const LaidReport& report, const QString& fileName)
{
    writeBytes(htmlOf(report), fileName, u"Файл HTML"_s);
}

void writeCsv(const LaidReport& report, const QString& fileName)
{
    writeBytes(csvOf(report), fileName, u"Файл CSV"_s);
}

void writeText(const LaidReport& report, const QString& fileName)
{
    // Unlike the CSV, the text is written without a byte-order mark.
    writeBytes(textOf(report).toUtf8(), fileName, u"Текстовый файл"_s);
}

} // namespace kestrel::report
