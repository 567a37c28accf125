/*
 * Lays out small templates over rows held in memory and checks where each object lands, in
 * millimetres, and with what text. Most of the work goes through one shared template with a title,
 * a footer and a master band, which tests vary by row height, page breaks, paper or a replaced
 * text. Constructing a ReportLayout binds the references to the data sets; pages then come one by
 * one from nextPage() or all together from run(). The data sets are handed over by address, so
 * they must stay alive until the last page is made.
 */
#include "PrintFixture.h"
#include "print/engine/ReportDataSet.h"
#include "print/engine/ReportLayout.h"

using namespace kestrel;
using namespace kestrel::report;
using namespace kestrel::test;
using namespace Qt::StringLiterals;

namespace {

MemoryDataSet orders()
{
    // The last column drives the check box: an empty value and "0" leave it clear, a code ticks
    // it. The third row has no SrcINN, to show what an empty value does to the text around it.
    return MemoryDataSet(u"Plats"_s, {u"No"_s, u"SrcINN"_s, u"KBK"_s},
                         {{u"1"_s, u"7707083893"_s, u""_s},
                          {u"2"_s, u"500100732259"_s, u"18210102010011000110"_s},
                          {u"3"_s, u""_s, u"0"_s}});
}

// Tests rely on the structure built here: the master band is the last one in the page and the Inn
// text is its second object, reached as bands.back().objects[1].
ReportTemplate ordersTemplate(bool newPagePerRow, Mm masterHeight = 20_mm)
{
    ReportTemplate t;
    ReportPage p = a4Page();
    p.bands.push_back(band(BandKind::ReportTitle, u"Title"_s, 10_mm,
                           {textObject(u"Caption"_s, u"Реестр"_s, 0_mm, 0_mm, 50_mm, 6_mm)}));
    // Listed before the master band yet printed at the foot of the sheet, so the order in this
    // list is not the order down the page.
    p.bands.push_back(band(BandKind::PageFooter, u"Footer"_s, 8_mm,
                           {textObject(u"Foot"_s, u"Подпись"_s, 0_mm, 0_mm, 50_mm, 6_mm)}));
    ReportObject check;
    check.kind = ObjectKind::CheckBox;
    check.name = u"Budget"_s;
    check.x = 100_mm;
    check.width = check.height = 4_mm;
    check.expression = u"[Plats.KBK]"_s;
    Band master =
        band(BandKind::MasterData, u"Order"_s, masterHeight,
             {textObject(u"Number"_s, u"ПЛАТЕЖНОЕ ПОРУЧЕНИЕ № [Plats.\"No\"]"_s, 0_mm, 2_mm, 90_mm, 6_mm),
              textObject(u"Inn"_s, u"ИНН [plats.\"srcinn\"]"_s, 0_mm, 10_mm, 50_mm, 5_mm), check});
    // Spelled differently from the data set's own name "Plats", as is the reference in the Inn
    // text, so every test with this template also needs names to match regardless of case.
    master.dataSet = u"PLATS"_s;
    master.newPagePerRow = newPagePerRow;
    p.bands.push_back(master);
    t.pages.push_back(p);
    return t;
}

// Null means that the page has no such object, which several tests check for. The pointer leads
// into the page, so the page must outlive it.
const DrawItem* item(const LaidPage& page, const QString& name)
{
    for (const DrawItem& d : page.items)
        if (d.objectName == name)
            return &d;
    return nullptr;
}

std::vector<const DrawItem*> items(const LaidPage& page, const QString& name)
{
    std::vector<const DrawItem*> out;
    for (const DrawItem& d : page.items)
        if (d.objectName == name)
            out.push_back(&d);
    return out;
}

} // namespace

TEST(Layout, NewPagePerRowGivesAPageForEveryRow)
{
    MemoryDataSet ds = orders();
    const ReportTemplate t = ordersTemplate(true);
    const LaidReport r = ReportLayout(t, {&ds}).run();
    ASSERT_EQ(r.pages.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const LaidPage& page = r.pages[i];
        EXPECT_EQ(page.sizeMm, QSizeF(210, 297));
        const DrawItem* number = item(page, u"Number"_s);
        ASSERT_TRUE(number);
        EXPECT_EQ(number->text(), u"ПЛАТЕЖНОЕ ПОРУЧЕНИЕ № %1"_s.arg(i + 1));
        // The title is on the first page only; the master band follows it there and starts the others.
        EXPECT_EQ(item(page, u"Caption"_s) != nullptr, i == 0);
        // On page 1 the band starts under the title at 10 + 10 = 20 mm, on the others at the 10 mm
        // margin. The text is 2 mm lower in the band, which gives 22 and 12 mm.
        EXPECT_DOUBLE_EQ(number->rectMm.top(), (i == 0 ? 20.0 : 10.0) + 2.0);
        EXPECT_DOUBLE_EQ(number->rectMm.left(), 20.0);
        const DrawItem* foot = item(page, u"Foot"_s);
        ASSERT_TRUE(foot);
        EXPECT_DOUBLE_EQ(foot->rectMm.top(), 297.0 - 10.0 - 8.0);
        EXPECT_EQ(foot->text(), u"Подпись"_s);
    }
    EXPECT_EQ(item(r.pages[0], u"Inn"_s)->text(), u"ИНН 7707083893"_s);
    // The reference gives an empty string, and the space left before it does not stay at the end
    // of the laid text.
    EXPECT_EQ(item(r.pages[2], u"Inn"_s)->text(), u"ИНН"_s);
    EXPECT_FALSE(item(r.pages[0], u"Budget"_s)->checked);
    EXPECT_TRUE(item(r.pages[1], u"Budget"_s)->checked);
    EXPECT_FALSE(item(r.pages[2], u"Budget"_s)->checked) << "\"0\" is false";
    EXPECT_TRUE(r.warnings.isEmpty());
}

TEST(Layout, RowsStackAndMoveOnWhenThePageIsFull)
{
    // 297 - 10 - 10 - 8 = 269 mm for the body; the title takes 10, so 2 bands of 100 fit the first
    // page and the third goes to the second one.
    MemoryDataSet ds = orders();
    const ReportTemplate t = ordersTemplate(false, 100_mm);
    const LaidReport r = ReportLayout(t, {&ds}).run();
    ASSERT_EQ(r.pages.size(), 2u);
    const auto first = items(r.pages[0], u"Number"_s);
    ASSERT_EQ(first.size(), 2u);
    // The second band ends at 20 + 200 = 220 mm. A third would reach 320 mm, past the 279 mm where
    // the footer begins, so it moves to the next page whole.
    EXPECT_DOUBLE_EQ(first[0]->rectMm.top(), 22.0);
    EXPECT_DOUBLE_EQ(first[1]->rectMm.top(), 122.0);
    const auto second = items(r.pages[1], u"Number"_s);
    ASSERT_EQ(second.size(), 1u);
    // The title is not repeated, so the band starts at the margin: 10 + 2 = 12 mm.
    EXPECT_DOUBLE_EQ(second[0]->rectMm.top(), 12.0);
    EXPECT_EQ(second[0]->text(), u"ПЛАТЕЖНОЕ ПОРУЧЕНИЕ № 3"_s);
}

TEST(Layout, EmptyDataSetStillGivesOnePageWithTitleAndFooter)
{
    MemoryDataSet ds(u"Plats"_s, {u"No"_s, u"SrcINN"_s, u"KBK"_s});
    const ReportTemplate t = ordersTemplate(true);
    // The page for each row comes from the rows, of which there are none, yet the title and footer
    // still need a sheet.
    const LaidReport r = ReportLayout(t, {&ds}).run();
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_TRUE(item(r.pages[0], u"Caption"_s));
    EXPECT_TRUE(item(r.pages[0], u"Foot"_s));
    EXPECT_FALSE(item(r.pages[0], u"Number"_s));
}

TEST(Layout, GrowingBandGrowsWithItsText)
{
    MemoryDataSet ds(u"Plats"_s, {u"Rem"_s}, {{QString(u"Оплата по договору поставки № 17 "_s).repeated(8)}});
    ReportTemplate t;
    ReportPage p = a4Page();
    ReportObject rem = textObject(u"Rem"_s, u"[Plats.Rem]"_s, 0_mm, 2_mm, 60_mm, 5_mm);
    // The text has to wrap and be allowed to push the band, and the band itself has to be marked
    // as growing below; this test sets all three.
    rem.wordWrap = rem.growBand = true;
    Band master = band(BandKind::MasterData, u"Order"_s, 10_mm,
                       {rem, textObject(u"After"_s, u"x"_s, 0_mm, 0_mm, 5_mm, 5_mm)});
    master.dataSet = u"Plats"_s;
    master.growing = true;
    p.bands.push_back(master);
    p.bands.push_back(band(BandKind::ReportSummary, u"Total"_s, 5_mm,
                           {textObject(u"Sum"_s, u"Итого"_s, 0_mm, 0_mm, 20_mm, 5_mm)}));
    t.pages.push_back(p);
    const LaidReport r = ReportLayout(t, {&ds}).run();
    ASSERT_EQ(r.pages.size(), 1u);
    const DrawItem* grown = item(r.pages[0], u"Rem"_s);
    ASSERT_TRUE(grown);
    // The object was declared 5 mm high in a 10 mm band, so more than 20 mm shows that it really
    // grew past both.
    EXPECT_GT(grown->rectMm.height(), 20);
    // The font keeps its size: growing replaces shrinking here.
    EXPECT_EQ(grown->font.sizePt, 10);
    // The summary starts exactly where the grown text ends, so the band's new height comes from
    // its lowest object and nothing is added below it.
    EXPECT_DOUBLE_EQ(item(r.pages[0], u"Sum"_s)->rectMm.top(), grown->rectMm.bottom());
    EXPECT_TRUE(r.warnings.isEmpty());
}

TEST(Layout, TextCutToFitIsReportedAsAWarning)
{
    MemoryDataSet ds(u"Plats"_s, {u"SrcBank"_s},
                     {{QString(u"Очень длинное наименование банка "_s).repeated(6)}});
    ReportTemplate t;
    ReportPage p = a4Page();
    ReportObject bank = textObject(u"SrcBank"_s, u"[Plats.SrcBank]"_s, 0_mm, 0_mm, 40_mm, 5_mm);
    // The text is far too long for 40 mm, so shrinking goes down to the smallest size, 6 pt, and
    // the rest is cut.
    bank.shrinkToFit = true;
    Band master = band(BandKind::MasterData, u"Order"_s, 10_mm, {bank});
    master.dataSet = u"Plats"_s;
    p.bands.push_back(master);
    t.pages.push_back(p);
    const LaidReport r = ReportLayout(t, {&ds}).run();
    ASSERT_EQ(r.warnings.size(), 1);
    EXPECT_TRUE(r.warnings[0].startsWith(
        u"Страница 1: объект «SrcBank»: текст не поместился даже шрифтом 6 пт и обрезан"_s))
        << r.warnings[0].toStdString();
    // The cut is also visible on the page: the last line ends in an ellipsis.
    EXPECT_TRUE(item(r.pages[0], u"SrcBank"_s)->lines.back().endsWith(u'…'));
}

// A label lower than its line loses nothing: no warning; it starts at its cell's top.
TEST(Layout, TextThatLosesNothingIsNoWarning)
{
    MemoryDataSet ds(u"Plats"_s, {u"No"_s}, {{u"Кедр"_s}});
    ReportTemplate t;
    ReportPage p = a4Page();
    // At 1.5 mm the cell is lower than a line of its text. Centring would put the start of the
    // line above the cell, so the text is expected at the top edge plus the padding instead.
    ReportObject low = textObject(u"Low"_s, u"[Plats.No]"_s, 0_mm, 2_mm, 40_mm, 1.5_mm);
    low.shrinkToFit = true;
    low.vAlign = VAlign::Center;
    Band master = band(BandKind::MasterData, u"Order"_s, 10_mm, {low});
    master.dataSet = u"Plats"_s;
    p.bands.push_back(master);
    t.pages.push_back(p);
    const LaidReport r = ReportLayout(t, {&ds}).run();
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.value(0).toStdString();
    const DrawItem* d = item(r.pages[0], u"Low"_s);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->text(), u"Кедр"_s);
    EXPECT_DOUBLE_EQ(d->textRectMm.top(), d->rectMm.top() + low.padding.mm());
}

TEST(Layout, ReferencesToWhatIsNotThereFailBeforeLayout)
{
    // Text for the Inn object, the data set of the band, and the exact message that binding them
    // must give.
    struct Case
    {
        QString text;
        QString dataSet;
        QString message;
    };
    // In turn: a field that the data set lacks, a reference to an unknown data set, and a band
    // whose own data set is unknown. The last text holds only brackets that are no references, so
    // the band is what gets reported.
    const Case cases[] = {
        {u"ИНН [Plats.\"SrcINNN\"]"_s, u"Plats"_s,
         u"Объект «Inn»: в ссылке [Plats.\"SrcINNN\"] поле «SrcINNN» в наборе данных «Plats» не найдено."_s},
        {u"[Orders.SrcINN]"_s, u"Plats"_s,
         u"Объект «Inn»: в ссылке [Orders.SrcINN] набор данных «Orders» не найден."_s},
        {u"[1.5] [x] [Plats.\"]"_s, u"Orders"_s, u"Полоса «Order»: набор данных «Orders» не найден."_s},
    };
    for (const Case& c : cases) {
        MemoryDataSet ds = orders();
        ReportTemplate t = ordersTemplate(false);
        Band& master = t.pages[0].bands.back();
        master.dataSet = c.dataSet;
        master.objects[1].text = c.text;
        try {
            // Only the constructor runs here, without nextPage() or run(), so the error has to
            // come before a page is laid out.
            ReportLayout layout(t, {&ds});
            ADD_FAILURE() << c.text.toStdString() << " was bound";
        } catch (const BindError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(Layout, BracketsThatAreNoReferenceArePlainText)
{
    MemoryDataSet ds = orders();
    ReportTemplate t = ordersTemplate(true);
    t.pages[0].bands.back().objects[1].text = u"[1.5] [x] [Plats.\"No\"][Plats.No]"_s;
    const LaidReport r = ReportLayout(t, {&ds}).run();
    // Page 2 shows the second row, so the quoted and the unquoted reference each give 2 and stand
    // together as "22". The first two brackets have no data set and field in them and stay as
    // typed.
    EXPECT_EQ(item(r.pages[1], u"Inn"_s)->text(), u"[1.5] [x] 22"_s);
}

TEST(Layout, PagesAreLaidOutAsTheyAreAskedFor)
{
    struct CountingDataSet : MemoryDataSet
    {
        using MemoryDataSet::MemoryDataSet;
        // Counts how often the layout moves on through the rows, then lets the base class do the
        // move.
        void next() override
        {
            ++steps;
            MemoryDataSet::next();
        }
        int steps = 0;
    };
    CountingDataSet ds(u"Plats"_s, {u"No"_s, u"SrcINN"_s, u"KBK"_s});
    for (int i = 1; i <= 1000; ++i)
        ds.addRow({QString::number(i), QString(), QString()});
    const ReportTemplate t = ordersTemplate(true);
    ReportLayout layout(t, {&ds});
    ASSERT_FALSE(layout.atEnd());
    const LaidPage first = layout.nextPage();
    EXPECT_EQ(item(first, u"Number"_s)->text(), u"ПЛАТЕЖНОЕ ПОРУЧЕНИЕ № 1"_s);
    // Two steps leave room for looking one row ahead; going through the data before the first page
    // would take about 1000.
    EXPECT_LE(ds.steps, 2) << "the first page does not wait for the last row";
    // The page is a temporary that lives to the end of the whole expression, long enough for the
    // pointer that item() returns.
    EXPECT_EQ(item(layout.nextPage(), u"Number"_s)->text(), u"ПЛАТЕЖНОЕ ПОРУЧЕНИЕ № 2"_s);
    // run() goes on from where nextPage() stopped, so 1000 - 2 = 998 pages are left.
    const LaidReport rest = layout.run();
    ASSERT_EQ(rest.pages.size(), 998u);
    EXPECT_EQ(item(rest.pages.back(), u"Number"_s)->text(), u"ПЛАТЕЖНОЕ ПОРУЧЕНИЕ № 1000"_s);
    EXPECT_TRUE(layout.atEnd());
    // Asking for a page past the end throws and does not return an empty page, so callers check
    // atEnd() first.
    EXPECT_THROW(layout.nextPage(), Error);
}

TEST(Layout, SheetFollowsPaperAndOrientation)
{
    struct Case
    {
        QString paper;
        Orientation orientation;
        QSizeF sheet;
    };
    // Landscape swaps the sides: A4 becomes 297 × 210, and the custom sheet of 100 × 150.5 becomes
    // 150.5 × 100.
    const Case cases[] = {{u"A4"_s, Orientation::Landscape, {297, 210}},
                          {u"A5"_s, Orientation::Portrait, {148, 210}},
                          {u"custom"_s, Orientation::Landscape, {150.5, 100}}};
    for (const Case& c : cases) {
        MemoryDataSet ds = orders();
        // Rows of 5 mm keep the report on one page even on the lowest sheet: 10 mm of title and 15
        // mm of rows fit in the 72 mm between the margins and above the footer.
        ReportTemplate t = ordersTemplate(false, 5_mm);
        t.pages[0].paper = c.paper;
        // Set in every case, but only "custom" uses these sizes; A4 and A5 must come out with
        // their own.
        t.pages[0].paperWidth = 100_mm;
        t.pages[0].paperHeight = 150.5_mm;
        t.pages[0].orientation = c.orientation;
        const LaidReport r = ReportLayout(t, {&ds}).run();
        ASSERT_EQ(r.pages.size(), 1u) << c.paper.toStdString();
        EXPECT_EQ(r.pages[0].sizeMm, c.sheet) << c.paper.toStdString();
        // The footer follows the height after turning: on landscape A4 it starts at 210 - 10 - 8 =
        // 192 mm.
        EXPECT_DOUBLE_EQ(item(r.pages[0], u"Foot"_s)->rectMm.top(), c.sheet.height() - 10 - 8);
    }
}
