/*
 * Checks how fitText() places a string in a cell of given size. cell() builds a request at 10 pt,
 * a test switches on wrapping, shrinking or growing, and the result is read from the size, the
 * lines and the cut flag. With shrinking on, the expected order is a smaller size on one line,
 * then wrapping at 6 pt, then an ellipsis. Widths depend on the font found, so many checks use
 * bounds.
 */
#include "PrintFixture.h"
#include "print/engine/TextFitter.h"

using namespace kestrel::report;
using namespace Qt::StringLiterals;

namespace {

FitRequest cell(const QString& text, double widthMm, double heightMm)
{
    FitRequest r;
    r.text = text;
    // The minimum of 6 pt that the tests expect is not set here.
    r.font = FontDef{u"Liberation Serif"_s, 10};
    r.widthMm = widthMm;
    r.heightMm = heightMm;
    return r;
}

// The words are separated by single spaces, so joining the fitted lines with one space must give
// the name back.
const QString bankName = u"ПУБЛИЧНОЕ АКЦИОНЕРНОЕ ОБЩЕСТВО \"СБЕРЕГАТЕЛЬНЫЙ И КРЕДИТНЫЙ БАНК\" г. Москва"_s;

} // namespace

TEST(TextFit, TextThatFitsKeepsItsSizeAndLine)
{
    const FittedText f = fitText(cell(u"7707083893"_s, 40, 5));
    EXPECT_EQ(f.fontPt, 10);
    ASSERT_EQ(f.lines.size(), 1u);
    EXPECT_EQ(f.lines[0], u"7707083893"_s);
    EXPECT_FALSE(f.cut);
}

TEST(TextFit, WrappingCellBreaksAtWordsAtItsOwnSize)
{
    // About 150 mm of text in a width of 100 mm needs two lines, and 15 mm of height has room for
    // them.
    FitRequest r = cell(bankName, 100, 15);
    r.wordWrap = true;
    const FittedText f = fitText(r);
    EXPECT_EQ(f.fontPt, 10);
    ASSERT_EQ(f.lines.size(), 2u);
    EXPECT_EQ(f.lines[0] + u' ' + f.lines[1], bankName);
    EXPECT_FALSE(f.cut);
}

TEST(TextFit, ShrinksOnOneLineBeforeWrapping)
{
    // About 150 mm wide at 10 pt: fits one line of 110 mm at a smaller size, still legible.
    FitRequest r = cell(bankName, 110, 4.5);
    // The size needed is roughly 10 · 110 / 150 = 7.3 pt, which is above the minimum.
    r.shrinkToFit = true;
    const FittedText f = fitText(r);
    ASSERT_EQ(f.lines.size(), 1u);
    EXPECT_LT(f.fontPt, 10);
    EXPECT_GE(f.fontPt, 6);
    EXPECT_EQ(f.lines[0], bankName);
    EXPECT_FALSE(f.cut);
}

TEST(TextFit, AtTheLegibleMinimumWrapsEvenACellThatDoesNotWrap)
{
    // One line would need about 10 · 50 / 150 = 3.3 pt, so shrinking stops at 6 pt and the text
    // wraps although wordWrap is off.
    FitRequest r = cell(bankName, 50, 8);
    r.shrinkToFit = true;
    const FittedText f = fitText(r);
    EXPECT_EQ(f.fontPt, 6);
    EXPECT_GE(f.lines.size(), 2u);
    EXPECT_LE(f.heightMm(), 8);
    QStringList joined;
    for (const QString& l : f.lines)
        joined << l;
    EXPECT_EQ(joined.join(u' '), bankName);
    EXPECT_FALSE(f.cut);
}

TEST(TextFit, WhatCannotFitIsCutWithAnEllipsis)
{
    FitRequest r = cell(bankName + u' ' + bankName + u' ' + bankName, 30, 5);
    r.shrinkToFit = true;
    const FittedText f = fitText(r);
    EXPECT_TRUE(f.cut);
    EXPECT_EQ(f.fontPt, 6);
    // Guards the call of back() below.
    ASSERT_FALSE(f.lines.empty());
    EXPECT_LE(f.heightMm(), 5);
    EXPECT_TRUE(f.lines.back().endsWith(u'…')) << f.lines.back().toStdString();
}

// A cell lower than one line even at the legible minimum: the line is kept whole, nothing is lost
// and nothing is called cut.
TEST(TextFit, ASingleLineHigherThanItsCellIsKeptWholeAndNotCut)
{
    for (const bool shrink : {false, true}) {
        FitRequest r = cell(u"Кедр"_s, 40, 1.5);
        r.shrinkToFit = shrink;
        const FittedText f = fitText(r);
        ASSERT_EQ(f.lines.size(), 1u) << shrink;
        EXPECT_EQ(f.lines[0], u"Кедр"_s);
        // The reported height is that of the line, not clipped to the cell.
        EXPECT_GT(f.heightMm(), 1.5);
        EXPECT_FALSE(f.cut) << shrink;
    }
}

// Two short paragraphs in a cell of one line: the second joins the first on its line, whole.
TEST(TextFit, ParagraphsThatFitOneLineTogetherAreNotCut)
{
    // Two lines do not fit 4 mm even at 6 pt, about 2.1 mm each, so the break gives way to a
    // space.
    FitRequest r = cell(u"Предоплата по договору №624.\nНДС не облагается"_s, 150, 4);
    r.shrinkToFit = true;
    const FittedText f = fitText(r);
    ASSERT_EQ(f.lines.size(), 1u);
    EXPECT_EQ(f.lines[0], u"Предоплата по договору №624. НДС не облагается"_s);
    EXPECT_FALSE(f.cut);
}

TEST(TextFit, GrowingCellTakesTheHeightItsTextNeeds)
{
    FitRequest r = cell(bankName + u' ' + bankName, 40, 5);
    // Growing takes precedence over shrinking: the text wraps at 10 pt and the height gives way.
    r.grow = true;
    r.shrinkToFit = true;
    const FittedText f = fitText(r);
    EXPECT_EQ(f.fontPt, 10);
    EXPECT_GE(f.lines.size(), 4u);
    EXPECT_GT(f.heightMm(), 5);
    EXPECT_FALSE(f.cut);
}

TEST(TextFit, LineBreaksOfTheTextAreKept)
{
    // With room for both lines the break stays, even without wordWrap.
    const FittedText f = fitText(cell(u"Оплата по счету № 5\nВ т.ч. НДС 20 %"_s, 150, 20));
    ASSERT_EQ(f.lines.size(), 2u);
    EXPECT_EQ(f.lines[1], u"В т.ч. НДС 20 %"_s);
}
