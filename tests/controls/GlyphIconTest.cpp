/*
 * Checks that each SVG glyph in the resources gives an icon that is really drawn, at pixel ratios
 * 1 and 2, and that an unknown name gives a null icon. drawnPixels() supplies the measure by
 * counting the pixels that are not fully transparent.
 */
#include "controls/GlyphIcon.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace kestrel {
namespace {

int drawnPixels(const QPixmap& pm)
{
    const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) > 0;
    return n;
}

TEST(GlyphIcon, EveryGlyphDrawsAtTheScreensPixelRatio)
{
    const QStringList files = QDir(u":/glyphs"_s).entryList({u"*.svg"_s});
    ASSERT_GE(files.size(), 30);
    for (const QString& file : files) {
        // Cuts the four characters of «.svg» to get the name that glyphIcon() takes.
        const QString name = file.chopped(4);
        const QIcon icon = glyphIcon(name);
        ASSERT_FALSE(icon.isNull()) << name.toStdString();
        const QPixmap one = icon.pixmap(QSize(16, 16), 1.0);
        const QPixmap two = icon.pixmap(QSize(16, 16), 2.0);
        EXPECT_EQ(one.size(), QSize(16, 16)) << name.toStdString();
        // Drawn at 32 physical pixels, not a 16-pixel picture blown up.
        EXPECT_EQ(two.size(), QSize(32, 32)) << name.toStdString();
        EXPECT_DOUBLE_EQ(two.devicePixelRatio(), 2.0);
        EXPECT_GT(drawnPixels(one), 4) << name.toStdString();
        // Twice the size both ways makes about four times the pixels; the factor 3 leaves room for
        // soft edges.
        EXPECT_GT(drawnPixels(two), 3 * drawnPixels(one)) << name.toStdString();
    }
}

TEST(GlyphIcon, UnknownNameGivesNullIcon)
{
    EXPECT_TRUE(glyphIcon(u"no-such-glyph"_s).isNull());
}

} // namespace
} // namespace kestrel
