#include "editor/ToolGlyphs.h"

#include "controls/NavigationGlyph.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kestrel {

namespace {

const QColor Ink(50, 50, 60);
const QColor Paper(250, 250, 240);

void page(QPainter& p, int x, int y, int w, int h)
{
    p.setPen(Ink);
    p.setBrush(Paper);
    p.drawRect(x, y, w, h);
    p.setPen(QColor(150, 150, 160));
    for (int ly = y + 3; ly < y + h - 1; ly += 2)
        p.drawLine(x + 2, ly, x + w - 2, ly);
}

void printer(QPainter& p)
{
    p.setPen(Ink);
    p.setBrush(Paper);
    p.drawRect(4, 1, 8, 5);
    p.setBrush(QColor(170, 170, 180));
    p.drawRect(1, 6, 14, 6);
    p.setBrush(Paper);
    p.drawRect(4, 10, 8, 5);
    p.fillRect(12, 7, 2, 1, QColor(40, 160, 40));
}

void triangle(QPainter& p, int x, bool left)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 80, 160));
    p.drawPath(navigationTriangle(x, left));
}

void draw(QPainter& p, Glyph g)
{
    switch (g) {
    case Glyph::Preview:
        page(p, 1, 1, 10, 13);
        p.setPen(QPen(Ink, 2));
        p.setBrush(QColor(200, 230, 255));
        p.drawEllipse(7, 7, 6, 6);
        p.drawLine(12, 12, 15, 15);
        break;
    case Glyph::PrinterSetup:
        printer(p);
        p.setPen(QPen(QColor(160, 60, 20), 2));
        p.drawLine(10, 15, 15, 10);
        break;
    case Glyph::Print:
        printer(p);
        break;
    case Glyph::Exit:
        p.setPen(Ink);
        p.setBrush(QColor(150, 100, 60));
        p.drawRect(2, 1, 8, 14);
        p.setPen(QPen(QColor(180, 30, 30), 2));
        p.drawLine(8, 8, 15, 8);
        p.drawLine(12, 5, 15, 8);
        p.drawLine(12, 11, 15, 8);
        break;
    case Glyph::Clients:
        p.setPen(Ink);
        p.setBrush(QColor(230, 190, 150));
        p.drawEllipse(2, 1, 5, 5);
        p.drawEllipse(9, 2, 5, 5);
        p.setBrush(QColor(60, 110, 180));
        p.drawRoundedRect(1, 7, 7, 8, 2, 2);
        p.setBrush(QColor(60, 150, 90));
        p.drawRoundedRect(8, 8, 7, 7, 2, 2);
        break;
    case Glyph::Banks:
        p.setPen(Ink);
        p.setBrush(QColor(220, 210, 170));
        p.drawPolygon(QPolygon({QPoint(1, 5), QPoint(8, 1), QPoint(15, 5)}));
        for (int x = 2; x <= 12; x += 4)
            p.drawRect(x, 6, 2, 7);
        p.drawRect(1, 13, 14, 2);
        break;
    case Glyph::Color:
        p.setPen(Ink);
        p.setBrush(QColor(192, 220, 192));
        p.drawRect(1, 1, 6, 6);
        p.setBrush(QColor(240, 202, 166));
        p.drawRect(8, 1, 6, 6);
        p.setBrush(QColor(255, 255, 200));
        p.drawRect(1, 8, 6, 6);
        p.setBrush(QColor(170, 190, 230));
        p.drawRect(8, 8, 6, 6);
        break;
    case Glyph::EditForm:
        page(p, 1, 1, 11, 14);
        p.setPen(QPen(QColor(200, 120, 20), 3));
        p.drawLine(7, 13, 14, 6);
        break;
    case Glyph::NewOrder:
        page(p, 2, 1, 11, 14);
        p.setPen(QPen(QColor(220, 170, 0), 2));
        p.drawLine(12, 0, 12, 6);
        p.drawLine(9, 3, 15, 3);
        break;
    case Glyph::List:
        p.setPen(Ink);
        p.setBrush(Paper);
        p.drawRect(1, 1, 14, 14);
        for (int y = 4; y <= 12; y += 3) {
            p.fillRect(3, y, 2, 2, QColor(30, 80, 160));
            p.drawLine(6, y, 13, y);
        }
        break;
    case Glyph::Save:
        p.setPen(Ink);
        p.setBrush(QColor(40, 70, 140));
        p.drawRect(1, 1, 14, 14);
        p.setBrush(Paper);
        p.drawRect(4, 1, 8, 5);
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(4, 9, 8, 6);
        break;
    case Glyph::Copy:
        page(p, 1, 1, 9, 11);
        page(p, 6, 4, 9, 11);
        break;
    case Glyph::First:
        p.fillRect(2, 3, 2, 10, QColor(30, 80, 160));
        triangle(p, 5, true);
        triangle(p, 10, true);
        break;
    case Glyph::Prior:
        triangle(p, 5, true);
        break;
    case Glyph::Next:
        triangle(p, 6, false);
        break;
    case Glyph::Last:
        triangle(p, 1, false);
        triangle(p, 6, false);
        p.fillRect(12, 3, 2, 10, QColor(30, 80, 160));
        break;
    case Glyph::Delete:
        p.setPen(QPen(QColor(200, 30, 30), 3));
        p.drawLine(3, 3, 13, 13);
        p.drawLine(13, 3, 3, 13);
        break;
    case Glyph::NewNumber: {
        QFont f = p.font();
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(30, 80, 160));
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("№"));
        break;
    }
    case Glyph::Refresh:
        p.setPen(QPen(QColor(30, 130, 60), 2));
        p.drawArc(2, 2, 12, 12, 30 * 16, 280 * 16);
        p.drawLine(13, 2, 13, 6);
        p.drawLine(13, 6, 9, 6);
        break;
    case Glyph::FromTemplate:
        page(p, 1, 1, 11, 14);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 170, 0));
        p.drawEllipse(9, 8, 7, 7);
        break;
    case Glyph::Calculator:
        p.setPen(Ink);
        p.setBrush(QColor(235, 235, 225));
        p.drawRect(2, 0, 11, 15);
        p.fillRect(4, 2, 8, 3, QColor(150, 190, 150));
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                p.fillRect(4 + col * 3, 7 + row * 3, 2, 2, Ink);
        break;
    }
}

} // namespace

QIcon glyph(Glyph g)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing, true);
        draw(p, g);
    }
    return QIcon(pm);
}

} // namespace kestrel
