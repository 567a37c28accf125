/*
 * Paints the program picture in code and builds the title label. programPicture() lays a blue
 * rounded frame on a transparent square, then the sheet, then the stamp over it, so the order of
 * the calls decides what covers what. The sheet is sized from the side and the stamp from the
 * sheet, so both scale together.
 */
#include "app/ProgramPicture.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

void drawSheet(QPainter& p, const QRectF& sheet)
{
    p.setPen(QPen(QColor(90, 90, 90), sheet.width() / 60.0));
    p.setBrush(QColor(255, 255, 250));
    p.drawRect(sheet);
    p.setPen(QPen(QColor(120, 140, 170), sheet.width() / 50.0));
    const qreal left = sheet.left() + sheet.width() * 0.12;
    const qreal right = sheet.right() - sheet.width() * 0.12;
    for (int i = 0; i < 6; ++i) {
        // The lines start 18% down the sheet and step by 11%, the last at 0.18 + 0.11 * 5 = 73%.
        const qreal y = sheet.top() + sheet.height() * (0.18 + 0.11 * i);
        const qreal end = (i == 0) ? left + (right - left) * 0.5 : right;
        p.drawLine(QPointF(left, y), QPointF(end, y));
    }
}

void drawStamp(QPainter& p, const QRectF& sheet)
{
    const qreal r = sheet.width() * 0.22;
    // The centre lies 1.1 radii in from both edges. The pen reaches r / 12 beyond the ring, less
    // than the r / 10 left there.
    const QPointF centre(sheet.right() - r * 1.1, sheet.bottom() - r * 1.1);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(40, 70, 190, 210), r / 6.0));
    p.drawEllipse(centre, r, r);
    p.drawEllipse(centre, r * 0.6, r * 0.6);
}

} // namespace

QPixmap programPicture(int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0.5, 0.5, side - 1.0, side - 1.0), side / 8.0, side / 8.0);
    p.fillPath(frame, QColor(0, 60, 150));
    // A side of 96 gives a sheet of 57.6 by 72.96 at (19.2, 11.52).
    const QRectF sheet(side * 0.2, side * 0.12, side * 0.6, side * 0.76);
    drawSheet(p, sheet);
    drawStamp(p, sheet);
    return pixmap;
}

QLabel* productTitle(QWidget* parent, int pixelSize)
{
    auto* title = new QLabel(u"Kestrel"_s, parent);
    QFont font(u"DejaVu Serif"_s);
    font.setPixelSize(pixelSize);
    font.setBold(true);
    font.setItalic(true);
    title->setFont(font);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    title->setPalette(palette);
    return title;
}

} // namespace kestrel
