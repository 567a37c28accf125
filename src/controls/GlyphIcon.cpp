#include "controls/GlyphIcon.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

class SvgGlyphEngine : public QIconEngine
{
public:
    SvgGlyphEngine(QString name, QByteArray svg) : m_name(std::move(name)), m_svg(std::move(svg)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // Painted through a pixmap so that the disabled look can be derived like any other icon's.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap pm = render(rect.size() * dpr, dpr, mode);
        painter->drawPixmap(rect, pm);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        return render(size, 1.0, mode);
    }

    // `size` is in device pixels here.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        return render(size, scale, mode);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    QIconEngine* clone() const override { return new SvgGlyphEngine(m_name, m_svg); }
    QString key() const override { return u"KestrelSvgGlyph"_s; }

private:
    // Each glyph is drawn once for a size, ratio and mode, whichever button shows it: tool bars and
    // navigators repaint their glyphs often, and parsing and drawing the picture every time was a good
    // part of the main window's first paint.
    QPixmap render(const QSize& devicePixels, qreal dpr, QIcon::Mode mode) const
    {
        const QString key = u"kestrel-glyph/"_s + m_name + u'/' + QString::number(devicePixels.width()) +
                            u'x' + QString::number(devicePixels.height()) + u'@' + QString::number(dpr) +
                            u'/' + QString::number(int(mode));
        QPixmap pm;
        if (QPixmapCache::find(key, &pm))
            return pm;
        pm = draw(devicePixels, dpr, mode);
        QPixmapCache::insert(key, pm);
        return pm;
    }

    QPixmap draw(const QSize& devicePixels, qreal dpr, QIcon::Mode mode) const
    {
        QPixmap pm(devicePixels);
        pm.fill(Qt::transparent);
        {
            QSvgRenderer renderer(m_svg);
            QPainter p(&pm);
            renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(pm.size())));
        }
        pm.setDevicePixelRatio(dpr);
        if (mode == QIcon::Disabled) {
            QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < img.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x) {
                    const int g = qGray(line[x]);
                    line[x] = qRgba(g, g, g, qAlpha(line[x]) / 2);
                }
            }
            pm = QPixmap::fromImage(img);
            pm.setDevicePixelRatio(dpr);
        }
        return pm;
    }

    QString m_name;
    QByteArray m_svg;
};

} // namespace

QIcon glyphIcon(const QString& name)
{
    QFile file(u":/glyphs/"_s + name + u".svg"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QIcon(new SvgGlyphEngine(name, file.readAll()));
}

} // namespace kestrel
