/*
 * Reduces markup to a few tags, lays it out as a QTextDocument, and reads back its height and
 * lines or draws it. richDocument does not filter its input, so sanitizedRichText has to run
 * first. The document lives in pixels at MeasuringDpi: toPx and toMm convert at its edges, and
 * paintRichDocument scales those pixels to the painter's units.
 */
#include "print/engine/RichText.h"

#include "print/engine/TextFitter.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace kestrel::report {

using namespace Qt::StringLiterals;

namespace {

double toMm(double px)
{
    return px * 25.4 / MeasuringDpi;
}

double toPx(double mm)
{
    return mm / 25.4 * MeasuringDpi;
}

} // namespace

QString sanitizedRichText(const QString& html)
{
    // A "<" with no letter or slash and letter after it, as in "a < b", is no tag and ends up
    // escaped as text.
    static const QRegularExpression tag(uR"(<(/?)([A-Za-z][A-Za-z0-9]*)([^<>]*)>)"_s);
    static const QRegularExpression color(uR"(\bcolor\s*=\s*["']?(#[0-9A-Fa-f]{6})["']?)"_s);
    static const QStringList allowed{u"b"_s,   u"strong"_s, u"i"_s, u"em"_s,  u"u"_s,    u"s"_s,   u"sub"_s,
                                     u"sup"_s, u"br"_s,     u"p"_s, u"div"_s, u"span"_s, u"font"_s};
    // The ampersand is left alone, so entities already in the markup keep their meaning.
    auto text = [](QStringView s) {
        QString out = s.toString();
        out.replace(u'<', u"&lt;"_s);
        out.replace(u'>', u"&gt;"_s);
        return out;
    };
    QString out;
    qsizetype from = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text(QStringView(html).mid(from, m.capturedStart() - from));
        from = m.capturedEnd();
        const QString name = m.captured(2).toLower();
        if (!allowed.contains(name)) {
            out += text(m.captured(0));
            continue;
        }
        QString attributes;
        if (name == u"font"_s && m.captured(1).isEmpty())
            if (const QRegularExpressionMatch c = color.match(m.captured(3)); c.hasMatch())
                attributes = u" color=\""_s + c.captured(1) + u'"';
        // The tag is rebuilt from its name and the checked colour, so nothing else from the source
        // gets through: an opening FONT with color='#ff0000' and size="7" comes out in lower case
        // with the colour alone.
        out += u'<' + m.captured(1) + name + attributes + u'>';
    }
    // The rest after the last tag, or the whole input when it has none.
    return out + text(QStringView(html).mid(from));
}

std::unique_ptr<QTextDocument> richDocument(const QString& html, const FontDef& font, HAlign align,
                                            double widthMm)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->documentLayout()->setPaintDevice(measuringDevice());
    doc->setDocumentMargin(0);
    doc->setDefaultFont(reportFont(font, font.sizePt));
    QTextOption option = doc->defaultTextOption();
    option.setAlignment(align == HAlign::Center  ? Qt::AlignHCenter
                        : align == HAlign::Right ? Qt::AlignRight
                                                 : Qt::AlignLeft);
    doc->setDefaultTextOption(option);
    // Paragraphs without the gaps a browser puts around them, as in a cell of a form.
    doc->setDefaultStyleSheet(u"p, div { margin: 0; }"_s);
    // The default style sheet affects only HTML set after it, so this call must follow it.
    doc->setHtml(html);
    doc->setTextWidth(toPx(widthMm));
    return doc;
}

double richHeightMm(QTextDocument& document)
{
    return toMm(document.size().height());
}

QStringList richLines(QTextDocument& document)
{
    QStringList out;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        const QTextLayout* layout = b.layout();
        // A block without laid-out lines still gives one entry.
        if (!layout || layout->lineCount() == 0) {
            out << text;
            continue;
        }
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // textStart() counts from the start of the block. A forced break is a line separator
            // in the block's text: trimming removes it at the ends, and one left inside becomes a
            // blank.
            out << text.mid(line.textStart(), line.textLength())
                       .trimmed()
                       .replace(QChar::LineSeparator, u' ');
        }
    }
    return out;
}

void paintRichDocument(QPainter& painter, QTextDocument& document, const QRectF& target, double widthMm,
                       const QColor& color)
{
    const double scale = target.width() / toPx(widthMm);
    // Written as a negation to catch NaN too, which 0 / 0 gives when both widths are zero.
    if (!(scale > 0))
        return;
    painter.save();
    // Set before the transform, while target is still in the painter's own coordinates, and
    // intersected so that a clip of the caller's stays in force.
    painter.setClipRect(target, Qt::IntersectClip);
    painter.translate(target.topLeft());
    painter.scale(scale, scale);
    QAbstractTextDocumentLayout::PaintContext context;
    // Applies to text without a colour of its own; a font tag's colour wins.
    context.palette.setColor(QPalette::Text, color);
    // The same area in document pixels: a target of 1000 by 400 at scale 2 is 500 by 200.
    context.clip = QRectF(0, 0, target.width() / scale, target.height() / scale);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}

} // namespace kestrel::report
