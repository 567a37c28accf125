/*
 * Builds the calibration page straight from draw items, with no template or layout behind it, and
 * converts a printer offset to and from the text the user types. All coordinates are millimetres
 * from the sheet's top-left corner.
 */
#include "print/preview/Calibration.h"

#include <QRegularExpression>

namespace kestrel::print {

using namespace Qt::StringLiterals;
using namespace report;

namespace {

DrawItem line(QPointF from, QPointF to)
{
    DrawItem d;
    d.kind = ObjectKind::Line;
    d.objectName = u"Rule"_s;
    d.fromMm = from;
    d.toMm = to;
    // Two sides of the frame run right to left or bottom to top; normalized() keeps their width
    // and height from being negative.
    d.rectMm = QRectF(from, to).normalized();
    d.line.width = Mm::fromHundredths(10);
    return d;
}

DrawItem text(const QString& s, QPointF at, double widthMm, double pt = 10)
{
    DrawItem d;
    d.kind = ObjectKind::Text;
    d.objectName = u"Text"_s;
    d.font.family = u"Liberation Serif"_s;
    d.font.sizePt = pt;
    d.textColor = Qt::black;
    // A point is 0.3528 mm and 1.15 is the line spacing: 10 pt gives about 4.06 mm.
    d.lineHeightMm = pt * 0.3528 * 1.15;
    d.lines = {s};
    d.textRectMm = QRectF(at, QSizeF(widthMm, d.lineHeightMm));
    d.rectMm = d.textRectMm;
    return d;
}

} // namespace

LaidPage calibrationPage()
{
    constexpr double W = 210, H = 297, In = 10;
    LaidPage page{QSizeF(W, H), {}};
    auto& items = page.items;
    items.push_back(line({In, In}, {W - In, In}));
    items.push_back(line({W - In, In}, {W - In, H - In}));
    items.push_back(line({W - In, H - In}, {In, H - In}));
    items.push_back(line({In, H - In}, {In, In}));
    // Rulers along the frame's top and left sides, ticks inward.
    for (int mm = 0; mm <= 150; ++mm) {
        // Tick lengths by position: 20 gets 5 mm, 25 gets 3.5 mm, 23 gets 2 mm.
        const double tick = mm % 10 == 0 ? 5 : mm % 5 == 0 ? 3.5 : 2;
        items.push_back(line({In + mm, In}, {In + mm, In + tick}));
        items.push_back(line({In, In + mm}, {In + tick, In + mm}));
        if (mm % 10 == 0 && mm > 0) {
            // The 6 mm box starts 3 mm before the tick, so it is centred on it, and lies just past
            // the 5 mm tick's end.
            items.push_back(text(QString::number(mm), {In + mm - 3, In + 5.5}, 6, 7));
            items.push_back(text(QString::number(mm), {In + 5.5, In + mm - 1.4}, 6, 7));
        }
    }
    const QStringList lines = {
        u"Калибровка принтера"_s, u"Рамка проведена ровно в 10 мм от каждого края листа."_s,
        u"Измерьте линейкой расстояние от левого и от верхнего края листа до рамки."_s,
        u"Сдвиг вправо = левое расстояние − 10 мм, сдвиг вниз = верхнее расстояние − 10 мм;"_s,
        u"прибавьте их к сдвигу, с которым напечатан этот лист, и введите сумму."_s};
    for (int i = 0; i < lines.size(); ++i)
        items.push_back(text(lines[i], {40, 60 + 6.0 * i}, 160, i == 0 ? 14 : 11));
    return page;
}

std::optional<QPointF> parseOffset(const QString& text)
{
    // The semicolon separates the numbers because a comma may be a decimal sign. Both must have a
    // digit before that sign, so ",5; 1" is refused.
    static const QRegularExpression pair(uR"(^\s*(-?\d+(?:[.,]\d+)?)\s*;\s*(-?\d+(?:[.,]\d+)?)\s*$)"_s);
    const QRegularExpressionMatch m = pair.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    auto number = [&](int i) { return m.captured(i).replace(u',', u'.').toDouble(); };
    const QPointF p(number(1), number(2));
    // Exactly 50 mm still passes; 50.1 is refused just like text that is no number.
    if (std::abs(p.x()) > 50 || std::abs(p.y()) > 50)
        return std::nullopt;
    return p;
}

QString offsetText(QPointF mm)
{
    // One decimal is kept, so 1.26 becomes "1,3", a form parseOffset() reads back.
    auto n = [](double v) { return QString::number(v, 'f', 1).replace(u'.', u','); };
    return n(mm.x()) + u"; "_s + n(mm.y());
}

} // namespace kestrel::print
