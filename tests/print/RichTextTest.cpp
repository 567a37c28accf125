// Rich text objects: the subset of HTML that is kept, field values as text, and the text where the
// template puts it, in its fonts, in the PDF and every export.
#include "print/engine/RichText.h"

#include "PrintFixture.h"
#include "TestSupport.h"
#include "print/engine/PreparedReportFile.h"
#include "print/engine/ReportDataSet.h"
#include "print/engine/ReportExport.h"
#include "print/engine/ReportPainter.h"

#include <QRegularExpression>
#include <QTemporaryDir>

using namespace kestrel;
using namespace kestrel::report;
using namespace kestrel::test;
using namespace Qt::StringLiterals;

namespace {

// One markup test: the text given and the text expected back. The description also becomes part of
// the test's name.
struct MarkupCase
{
    const char* what;
    QString given, kept;
};

class RichTextMarkup : public ::testing::TestWithParam<MarkupCase>
{
};

} // namespace

TEST_P(RichTextMarkup, OnlyTheSubsetIsMarkup)
{
    EXPECT_EQ(sanitizedRichText(GetParam().given), GetParam().kept);
}

// Kept tags come back in one spelling, <I> as <i> and <br/> as <br>. Tags outside the subset are
// not removed but escaped, so the reader sees them as text.
INSTANTIATE_TEST_SUITE_P(
    RichText, RichTextMarkup,
    ::testing::Values(
        MarkupCase{"the subset", u"<b>a</b><I>b</I><u>c</u><br/><p>d</p><sub>1</sub><sup>2</sup>"_s,
                   u"<b>a</b><i>b</i><u>c</u><br><p>d</p><sub>1</sub><sup>2</sup>"_s},
        MarkupCase{"attributes dropped", u"<span style=\"font-size:90pt\" onclick=\"x\">a</span>"_s,
                   u"<span>a</span>"_s},
        MarkupCase{"font keeps its colour only", u"<font color=\"#FF0000\" face=\"Arial\" size=7>a</font>"_s,
                   u"<font color=\"#FF0000\">a</font>"_s},
        MarkupCase{"a colour by name is dropped", u"<font color=red>a</font>"_s, u"<font>a</font>"_s},
        MarkupCase{"a picture from a file is text", u"<img src=\"file:///etc/passwd\">"_s,
                   u"&lt;img src=\"file:///etc/passwd\"&gt;"_s},
        MarkupCase{"a script is text", u"<script>x()</script>"_s, u"&lt;script&gt;x()&lt;/script&gt;"_s},
        MarkupCase{"a link is text", u"<a href=\"http://x\">y</a>"_s,
                   u"&lt;a href=\"http://x\"&gt;y&lt;/a&gt;"_s},
        MarkupCase{"a stray bracket", u"a < b > c"_s, u"a &lt; b &gt; c"_s},
        MarkupCase{"entities stay", u"&laquo;&amp;&#1046;"_s, u"&laquo;&amp;&#1046;"_s}),
    [](const auto& param) {
        // Test names may hold only letters, digits and underscores, so "a stray bracket" becomes
        // a_stray_bracket. Descriptions must stay distinct after this change.
        QString n = QString::fromLatin1(param.param.what);
        n.replace(QRegularExpression(u"[^A-Za-z0-9]+"_s), u"_"_s);
        return n.toStdString();
    });

namespace {

// Makes one rich text object, 120 mm wide, on a 50 mm band. With grow set, both the object and its
// band may stretch, as the growth test needs; otherwise the height is fixed.
ReportTemplate richTemplate(Mm height, bool grow)
{
    ReportTemplate t;
    t.title = u"Платежка"_s;
    ReportPage p = a4Page();
    ReportObject o = textObject(u"Purpose"_s, u"Оплата <b>жирно</b> и <i>курсив</i>: [Rows.Name]"_s, 10_mm,
                                20_mm, 120_mm, height);
    o.kind = ObjectKind::RichText;
    o.font.family = u"Liberation Serif"_s;
    o.padding = 0.5_mm;
    o.growBand = grow;
    Band b = band(BandKind::MasterData, u"Order"_s, 50_mm, {o});
    b.dataSet = u"Rows"_s;
    b.growing = grow;
    p.bands.push_back(b);
    t.pages.push_back(p);
    return t;
}

} // namespace

TEST(RichText, DrawnWhereThePageHasItInItsFontsWithFieldValuesAsText)
{
    // The value carries tags, an ampersand and a line break. Markup in the template must work,
    // while the same markup in a field must be printed literally, with the line break kept.
    MemoryDataSet ds(u"Rows"_s, {u"Name"_s}, {{u"<b>ООО</b> & Ко\nфилиал"_s}});
    const LaidReport laid = ReportLayout(richTemplate(20_mm, false), {&ds}).run();
    EXPECT_TRUE(laid.warnings.isEmpty()) << laid.warnings.join(u'\n').toStdString();
    const DrawItem& d = laid.pages.at(0).items.at(0);
    EXPECT_EQ(d.richHtml,
              u"Оплата <b>жирно</b> и <i>курсив</i>: &lt;b&gt;ООО&lt;/b&gt; &amp; Ко<br>филиал"_s);
    EXPECT_EQ(d.text(), u"Оплата жирно и курсив: <b>ООО</b> & Ко филиал"_s);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"rich.pdf"_s);
    writePdf(laid, pdf);
    const PdfText text = readPdf(pdf);
    EXPECT_EQ(text.pageText(0), u"Оплата жирно и курсив: <b>ООО</b> & Ко филиал"_s);
    if (const PdfWord* w = text.find(0, u"Оплата"_s)) {
        // Page margin 20, object offset 10 and padding 0.5 put the text at 30.5 mm. The top adds
        // up the same way from a margin of 10 and an offset of 20.
        EXPECT_NEAR(w->boxMm.left(), 20 + 10 + 0.5, 0.5);
        EXPECT_NEAR(w->boxMm.top(), 10 + 20 + 0.5, 0.5);
    }
    // find() already fails the test for a missing word; the check below just avoids using a null
    // pointer.
    const PdfWord* first = text.find(0, u"Оплата"_s);
    const PdfWord* second = text.find(0, u"филиал"_s);
    if (first && second) {
        EXPECT_GT(second->boxMm.top(), first->boxMm.bottom() - 0.1) << "the line break is kept";
    }
    const QString fonts = pdfFonts(pdf);
    EXPECT_TRUE(fonts.contains(u"LiberationSerif-Bold"_s)) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(u"LiberationSerif-Italic"_s)) << fonts.toStdString();

    const QString html = QString::fromUtf8(htmlOf(laid));
    EXPECT_TRUE(html.contains(u">Оплата <b>жирно</b> и <i>курсив</i>: &lt;b&gt;ООО&lt;/b&gt;"_s));
    // The HTML box is the text area inside the padding: it starts at 30.5 mm and is 120 - 2 * 0.5
    // = 119 mm wide.
    EXPECT_TRUE(html.contains(u"<div class=\"r\" style=\"left:30.50mm;top:30.50mm;width:119.00mm;"_s));
    // The CSV gives the object's outer box instead, without padding and with decimal commas: 30,
    // 30, 120 and 20.
    EXPECT_TRUE(
        QString::fromUtf8(csvOf(laid)).contains(u";richText;30,00;30,00;120,00;20,00;Оплата жирно"_s));
    // Saving and reading back must lose nothing that is visible, so the two pages are compared as
    // rendered pictures.
    const LaidReport reopened = PreparedReportFile::parse(PreparedReportFile::serialize(laid), u"x.kpr"_s);
    EXPECT_EQ(renderPage(reopened.pages.at(0), 100), renderPage(laid.pages.at(0), 100));
}

TEST(RichText, GrowsWithItsBandOrSaysItWasCut)
{
    // 40 letters and 60 words of six characters, blanks included, make 400 characters, far more
    // than a 5 mm high object can hold.
    MemoryDataSet ds(u"Rows"_s, {u"Name"_s}, {{QString(40, u'Ж') + u" слово"_s.repeated(60)}});
    const LaidReport grown = ReportLayout(richTemplate(5_mm, true), {&ds}).run();
    EXPECT_TRUE(grown.warnings.isEmpty());
    const DrawItem& g = grown.pages.at(0).items.at(0);
    EXPECT_GT(g.rectMm.height(), 15) << "several lines";
    EXPECT_GT(g.lines.size(), 3u);
    // The object grows to fit its text and still keeps the 0.5 mm padding below it.
    EXPECT_NEAR(g.textRectMm.bottom(), g.rectMm.bottom() - 0.5, 0.01);

    const LaidReport cut = ReportLayout(richTemplate(5_mm, false), {&ds}).run();
    // Fatal, because the next check reads the first warning.
    ASSERT_EQ(cut.warnings.size(), 1);
    EXPECT_TRUE(cut.warnings[0].startsWith(
        u"Страница 1: объект «Purpose»: форматированный текст выше своего места и обрезан"_s))
        << cut.warnings[0].toStdString();
    // The cell ends at 10 + 20 + 5 = 35 mm, so with the padding the text must end by 34.5; the
    // last 0.01 allows for rounding.
    EXPECT_LE(cut.pages.at(0).items.at(0).textRectMm.bottom(), 10 + 20 + 5 - 0.5 + 0.01)
        << "drawn within its cell";
}
