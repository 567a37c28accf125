#include "print/engine/TextFitter.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>
#include <cmath>

namespace kestrel::report {
namespace {

constexpr double Tolerance = 0.01; // mm
constexpr double ShrinkStep = 0.5; // pt

double toMm(double px)
{
    return px * 25.4 / MeasuringDpi;
}

double toPx(double mm)
{
    return mm * MeasuringDpi / 25.4;
}

struct Broken
{
    std::vector<QString> lines;
    std::vector<qsizetype> starts; // where each line begins in the text
    double widestMm = 0;
};

Broken breakLines(const QString& text, const QFont& font, double widthMm, bool wrap)
{
    Broken out;
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    qsizetype paragraphStart = 0;
    const QStringList paragraphs = text.split(u'\n');
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, font, measuringDevice());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(wrap ? toPx(widthMm) : 1e9);
            QString part = paragraph.mid(line.textStart(), line.textLength());
            while (!part.isEmpty() && part.back().isSpace())
                part.chop(1);
            out.lines.push_back(part);
            out.starts.push_back(paragraphStart + line.textStart());
            out.widestMm = std::max(out.widestMm, toMm(line.naturalTextWidth()));
        }
        layout.endLayout();
        if (paragraph.isEmpty()) {
            out.lines.emplace_back();
            out.starts.push_back(paragraphStart);
        }
        paragraphStart += paragraph.size() + 1;
    }
    return out;
}

double lineHeightMm(const QFont& font)
{
    return toMm(QFontMetricsF(font, measuringDevice()).lineSpacing());
}

} // namespace

QFont reportFont(const FontDef& def, double sizePt)
{
    QFont f(def.family);
    f.setPointSizeF(sizePt);
    f.setBold(def.bold);
    f.setItalic(def.italic);
    f.setUnderline(def.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QPaintDevice* measuringDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = int(std::lround(MeasuringDpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

FittedText fitText(const FitRequest& r)
{
    FittedText out;
    if (r.text.isEmpty()) {
        out.fontPt = r.font.sizePt;
        out.lineHeightMm = lineHeightMm(reportFont(r.font, r.font.sizePt));
        return out;
    }
    auto attempt = [&](double pt, bool wrap) {
        const QFont font = reportFont(r.font, pt);
        Broken b = breakLines(r.text, font, r.widthMm, wrap);
        out.fontPt = pt;
        out.lineHeightMm = lineHeightMm(font);
        out.lines = b.lines;
        const bool fitsWidth = b.widestMm <= r.widthMm + Tolerance;
        const bool fitsHeight = r.grow || out.heightMm() <= r.heightMm + Tolerance;
        return std::make_pair(fitsWidth && fitsHeight, std::move(b));
    };

    if (attempt(r.font.sizePt, r.wordWrap || r.grow).first)
        return out;
    double pt = r.font.sizePt;
    if (r.shrinkToFit && !r.grow) {
        const double floor = std::min(r.minFontPt, r.font.sizePt);
        while (pt > floor + 1e-9) {
            pt = std::max(floor, pt - ShrinkStep);
            if (attempt(pt, r.wordWrap).first)
                return out;
        }
    }
    auto [fits, broken] = attempt(pt, true);
    if (fits)
        return out;

    // Still too high: keep what fits and end the last kept line with an ellipsis over the rest.
    const QFont font = reportFont(r.font, pt);
    const qsizetype keep =
        std::max<qsizetype>(1, qsizetype(std::floor((r.heightMm + Tolerance) / out.lineHeightMm)));
    // Every line kept (a single line in a cell lower than it): nothing is lost, the text only runs
    // over the cell's bottom; a glyph wider than the cell is squeezed into it by the painter.
    if (keep >= qsizetype(out.lines.size()))
        return out;
    out.lines.resize(keep);
    QString rest = r.text.mid(broken.starts[keep - 1]);
    rest.replace(u'\n', u' ');
    out.lines.back() =
        QFontMetricsF(font, measuringDevice()).elidedText(rest, Qt::ElideRight, toPx(r.widthMm));
    // The rest may still fit the last line once its breaks are blanks: then nothing is lost either.
    out.cut = out.lines.back() != rest;
    return out;
}

} // namespace kestrel::report
