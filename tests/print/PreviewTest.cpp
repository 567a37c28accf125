// The preview window: it opens at once on a long report, pages by keys, zooms, prints the chosen
// pages with the printer's offset, exports, and the print commands over the stored orders.
#include "GuiSupport.h"
#include "PrintFixture.h"
#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "data/Dirs.h"
#include "data/Table.h"
#include "print/engine/ReportDataSet.h"
#include "print/engine/ReportPainter.h"
#include "print/preview/Reportf.h"
#include "print/preview/TPreviewForm.h"
#include "words/DateUtilities.h"
#include "words/Dig2Str.h"
#include "words/NumbSpell.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

using namespace kestrel;
using namespace kestrel::print;
using namespace kestrel::report;
using namespace kestrel::test;
using namespace Qt::StringLiterals;

namespace {

// Makes a template with one band that prints a single text per row of Rows, each row on a new
// page. With the numbers 1, 2, 3… in No, the page at index i carries «Страница-(i+1)», so a test
// can tell from the text alone which page it got.
ReportTemplate numbered()
{
    ReportTemplate t;
    t.title = u"Платежка"_s;
    ReportPage p = a4Page();
    ReportObject no = textObject(u"No"_s, u"Страница-[Rows.No]"_s, 0_mm, 0_mm, 100_mm, 10_mm);
    // The family is fixed because the highlight test checks the width of found characters in
    // millimetres, and those limits hold only for glyphs of about this size.
    no.font.family = u"Liberation Serif"_s;
    Band master = band(BandKind::MasterData, u"Row"_s, 20_mm, {no});
    master.dataSet = u"Rows"_s;
    // Without this several 20 mm bands would share a sheet, and page numbers and row numbers would
    // no longer agree.
    master.newPagePerRow = true;
    p.bands.push_back(master);
    t.pages.push_back(p);
    return t;
}

// Holds the template and rows that a test may change before it calls preview(). The layout gets
// the raw address of rows, so a form has to be destroyed before the fixture; forms held in a test
// body's locals meet that.
class PreviewTest : public ::testing::Test
{
protected:
    PreviewTest() : rows(u"Rows"_s, {u"No"_s})
    {
        // Counts from 1, not 0, so that row 1 gives «Страница-1» at page index 0 and row 200 gives
        // the last page, index 199.
        for (int i = 1; i <= 200; ++i)
            rows.addRow({QString::number(i)});
    }
    // Builds a new layout and form from t and rows as they are at the call. A test that wants
    // other data or another template must change them first. Assigning to rows keeps its address,
    // so the pointer handed over here is still the right one.
    std::unique_ptr<TPreviewForm> preview()
    {
        return std::make_unique<TPreviewForm>(
            std::make_unique<ReportLayout>(t, std::vector<ReportDataSet*>{&rows}), u"Платежка"_s);
    }
    void key(QWidget& w, Qt::Key k) { QTest::keyClick(&w, k); }

    ReportTemplate t = numbered();
    MemoryDataSet rows;
    QTemporaryDir dir;
};

} // namespace

TEST_F(PreviewTest, OpensAtTheFirstPageBeforeTheRestIsLaidOut)
{
    auto f = preview();
    EXPECT_EQ(f->windowTitle(), u"Платежка"_s);
    EXPECT_EQ(f->pageIndex(), 0);
    // Two rather than one leaves room for a page laid out ahead of the one shown. Laying out the
    // whole report on opening would give 200 and fail here.
    EXPECT_LE(f->pagesLaidOut(), 2);
    // No total is shown while the end of the report is not known. After the End key has forced the
    // full layout the same text becomes «Страница 200 из 200».
    EXPECT_EQ(f->statusText(), u"Страница 1"_s);
    EXPECT_EQ(f->page(0).items.at(0).text(), u"Страница-1"_s);
}

TEST_F(PreviewTest, KeysTurnThePagesAndEscCloses)
{
    auto f = preview();
    f->show();
    f->activateWindow();
    // Qt delivers shortcuts only to the active window, so being shown is not enough: the keys wait
    // until the window system has activated the form.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    key(*f, Qt::Key_PageDown);
    key(*f, Qt::Key_PageDown);
    EXPECT_EQ(f->pageIndex(), 2);
    key(*f, Qt::Key_PageUp);
    EXPECT_EQ(f->pageIndex(), 1);
    // Going to the end needs every row laid out, so this is also the step that makes the page
    // count known: 200 rows, last index 199.
    key(*f, Qt::Key_End);
    EXPECT_EQ(f->pageIndex(), 199);
    EXPECT_EQ(f->statusText(), u"Страница 200 из 200"_s);
    key(*f, Qt::Key_PageDown);
    EXPECT_EQ(f->pageIndex(), 199) << "past the last page stays on it";
    key(*f, Qt::Key_Home);
    EXPECT_EQ(f->pageIndex(), 0);
    key(*f, Qt::Key_PageUp);
    EXPECT_EQ(f->pageIndex(), 0);
    key(*f, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
}

TEST_F(PreviewTest, OpensWithTheWholePageInView)
{
    auto f = preview();
    f->resize(700, 600);
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    const QSize view = f->findChild<QScrollArea*>()->viewport()->size();
    // The page is drawn into a label's pixmap, which counts device pixels. Dividing by the pixel
    // ratio gives the units the viewport is measured in, so the comparison also holds on a scaled
    // display.
    const QPixmap p = static_cast<QLabel*>(f->findChild<QScrollArea*>()->widget())->pixmap();
    EXPECT_LE(p.height() / p.devicePixelRatio(), view.height());
    // The lower limit matters as much as the upper one: a tiny page would fit too. Up to 40 pixels
    // are left for margins around the sheet.
    EXPECT_GT(p.height() / p.devicePixelRatio(), view.height() - 40) << "the page fills the view";
}

TEST_F(PreviewTest, ZoomShowsTheSheetAtItsSize)
{
    auto f = preview();
    f->resize(800, 900);
    f->show();
    auto* sheet = f->findChild<QScrollArea*>()->widget();
    // Reads the label's pixmap anew on each call, since zooming replaces it. The label itself is
    // fetched once, so the test counts on the scroll area keeping the same widget through all zoom
    // changes.
    auto shownWidth = [&] {
        const QPixmap p = static_cast<QLabel*>(sheet)->pixmap();
        return p.width() / p.devicePixelRatio();
    };
    f->setZoom(1.0);
    // At zoom 1 an A4 sheet, 210 mm wide, takes its real width at the screen's logical resolution:
    // at 96 dpi that is 210 / 25.4 × 96, about 794 pixels, with 2 allowed for rounding.
    EXPECT_NEAR(shownWidth(), 210 / 25.4 * f->logicalDpiX(), 2);
    f->zoomIn();
    EXPECT_NEAR(f->zoom(), 1.25, 1e-9);
    f->zoomOut();
    f->zoomOut();
    // One step multiplies or divides by 1.25: 1.0 goes up to 1.25, then down to 1.0 and down again
    // to 0.8. Subtracting 0.25 instead would have ended at 0.75.
    EXPECT_NEAR(f->zoom(), 0.8, 1e-9);
    f->zoomWholePage();
    const QSize view = f->findChild<QScrollArea*>()->viewport()->size();
    const QPixmap whole = static_cast<QLabel*>(sheet)->pixmap();
    EXPECT_LE(whole.height() / whole.devicePixelRatio(), view.height());
    EXPECT_GT(whole.height() / whole.devicePixelRatio(), view.height() - 40);
    f->zoomPageWidth();
    const int width = f->findChild<QScrollArea*>()->viewport()->width();
    EXPECT_LE(shownWidth(), width) << "no scrolling sideways";
    EXPECT_GT(shownWidth(), width - 40);
}

TEST_F(PreviewTest, PrintsThePageRangeWithThePrintersOffset)
{
    auto f = preview();
    // The function is asked with a printer's name and answers in millimetres, x then y. Here it
    // gives the same shift for whatever name it gets.
    f->printerOffset = [](const QString&) { return QPointF(5, 3); };
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = dir.filePath(u"printed.pdf"_s);
    printer.setOutputFileName(printed);
    printer.setPrintRange(QPrinter::PageRange);
    // QPrinter counts pages from 1 while the form's page index counts from 0, so 2 to 3 means
    // indexes 1 and 2. The PDF then holds just these two sheets, with «Страница-2» first.
    printer.setFromTo(2, 3);
    f->printTo(printer);
    const PdfText text = readPdf(printed);
    ASSERT_EQ(text.pagesMm.size(), 2u);
    EXPECT_EQ(text.pageText(0), u"Страница-2"_s);
    EXPECT_EQ(text.pageText(1), u"Страница-3"_s);

    // The prompter is not passed to the form, yet it answers the form's questions and records them
    // while it exists. It must therefore be created, and given its answer, before the command that
    // asks.
    ScriptedPrompter prompter;
    const QString exported = dir.filePath(u"exported.pdf"_s);
    prompter.answerFile(exported);
    f->exportPdf();
    const PdfText all = readPdf(exported);
    ASSERT_EQ(all.pagesMm.size(), 200u) << "export writes every page, laid out or not";
    // The same page is compared in both files: it comes first in the printed range but second in
    // the full export, hence indexes 0 and 1. The difference of the two positions leaves only the
    // printer's shift, whatever the page margins are.
    const PdfWord* p = text.find(0, u"Страница-2"_s);
    const PdfWord* e = all.find(1, u"Страница-2"_s);
    ASSERT_TRUE(p && e);
    EXPECT_NEAR(p->boxMm.left() - e->boxMm.left(), 5, 0.2) << "the offset applies to printing only";
    EXPECT_NEAR(p->boxMm.top() - e->boxMm.top(), 3, 0.2);
}

TEST_F(PreviewTest, ExportsPngPages)
{
    // Replaced before preview() is called, so that the layout starts from two rows and the export
    // writes two images instead of 200.
    rows = MemoryDataSet(u"Rows"_s, {u"No"_s}, {{u"1"_s}, {u"2"_s}});
    auto f = preview();
    ScriptedPrompter prompter;
    prompter.answerFile(dir.filePath(u"order.png"_s));
    f->exportPng();
    // One file per page, with a three-digit number from 001 put between the chosen name and its
    // extension.
    EXPECT_EQ(QDir(dir.path()).entryList({u"*.png"_s}),
              (QStringList{u"order-001.png"_s, u"order-002.png"_s}));
    EXPECT_EQ(prompter.prompts, QStringList{u"Сохранить в PNG"_s});
}

TEST_F(PreviewTest, FindsTextAcrossPagesForwardAndBackAndHighlightsIt)
{
    auto f = preview();
    f->resize(800, 900);
    ScriptedPrompter prompter;
    ASSERT_TRUE(f->findText(u"страница-15"_s)) << "without regard to letter case";
    EXPECT_EQ(f->pageIndex(), 14) << "pages not yet laid out are searched";
    EXPECT_EQ(f->match()->page, 14);

    // The search goes on from the last match, at index 14, although the text has changed.
    // «Страница-1» is also the beginning of «Страница-16», so the next hit is index 15; findNext()
    // gives 16, and two steps back give 15 and then 14.
    ASSERT_TRUE(f->findText(u"Страница-1"_s));
    EXPECT_EQ(f->pageIndex(), 15) << "the next place after the last one found: Страница-16";
    f->findNext();
    EXPECT_EQ(f->pageIndex(), 16);
    f->findPrevious();
    f->findPrevious();
    EXPECT_EQ(f->pageIndex(), 14);

    EXPECT_FALSE(f->findText(u"Нет такого"_s));
    EXPECT_EQ(prompter.informed, QStringList{u"Текст «Нет такого» не найден."_s});
    EXPECT_EQ(f->pageIndex(), 14) << "the page shown stays";
    EXPECT_EQ(f->match()->page, 14) << "and so does the place found";

    // Turning the page by hand moves the starting point from the last match to the page shown, and
    // that page is itself searched: index 99 holds «Страница-100», which contains the text.
    f->showPage(99);
    ASSERT_TRUE(f->findText(u"Страница-1"_s));
    EXPECT_EQ(f->pageIndex(), 99) << "after turning the pages the search goes on from the page shown";
    EXPECT_EQ(f->match()->page, 99);
    f->showPage(14);

    // The mark covers the characters found, where the painter draws them.
    f->findText(u"15"_s);
    const DrawItem& d = f->page(14).items.at(0);
    // The mark must cover only the two digits: it starts more than 10 mm into the line, past
    // «Страница-», and is between 2 and 6 mm wide. Marking the whole text would break both limits.
    const QRectF mark = f->matchRectMm();
    EXPECT_GT(mark.left(), d.textRectMm.left() + 10) << "after «Страница-»";
    EXPECT_GT(mark.width(), 2);
    EXPECT_LT(mark.width(), 6);
    EXPECT_NEAR(mark.top(), d.textRectMm.top(), 1e-9);
    f->setZoom(1.0);
    const QImage shown = static_cast<QLabel*>(f->findChild<QScrollArea*>()->widget())->pixmap().toImage();
    // The object's width cancels out, leaving image pixels per millimetre of a 210 mm sheet: about
    // 794 / 210 = 3.8 at 96 dpi. Taking it from the image's own width makes it right for scaled
    // displays too.
    const double px = shown.width() / d.rectMm.width() * (d.rectMm.width() / 210.0);
    auto colour = [&](double xMm, double yMm) { return shown.pixelColor(int(xMm * px), int(yMm * px)); };
    const QColor inside = colour(mark.left() + 0.3, mark.center().y());
    EXPECT_GT(inside.red(), 200);
    EXPECT_LT(inside.blue(), 100) << "yellow behind the found characters";
    // One millimetre left of the text is outside the mark, so plain paper here shows that the
    // colour does not spill over the line.
    EXPECT_EQ(colour(d.textRectMm.left() - 1, mark.center().y()), QColor(Qt::white));
}

// Past the end the search goes on once from the first page, back to where it started; past the
// start, from the last page. Only then is the text not found.
TEST_F(PreviewTest, FindWrapsRoundTheReportOnce)
{
    auto f = preview();
    ScriptedPrompter prompter;
    f->showPage(2);
    // Index 2 is page 3, so «Страница-1» on the first page lies behind the start. Going forward,
    // the first page that contains the text is page 10, index 9.
    ASSERT_TRUE(f->findText(u"Страница-1"_s)) << "«Страница-1» is on page 1 and after page 3 on 10…";
    EXPECT_EQ(f->pageIndex(), 9);
    f->showPage(199);
    ASSERT_TRUE(f->findText(u"Страница-5"_s));
    EXPECT_EQ(f->pageIndex(), 4) << "from the last page on to the first";
    // The false asks for a backward search. It starts from the match at index 4, finds nothing on
    // the pages before it and goes round to the end, where page 200 is the only one with this
    // text.
    ASSERT_TRUE(f->findText(u"Страница-200"_s, false));
    EXPECT_EQ(f->pageIndex(), 199) << "backwards from page 2: round from the last page";
    ASSERT_TRUE(f->findText(u"Страница-200"_s));
    EXPECT_EQ(f->pageIndex(), 199) << "the only place: round to itself";
    EXPECT_TRUE(prompter.informed.isEmpty());
    EXPECT_FALSE(f->findText(u"Кедр"_s));
    EXPECT_EQ(prompter.informed, QStringList{u"Текст «Кедр» не найден."_s});
    EXPECT_EQ(f->pageIndex(), 199);
}

// What did not fit and was cut is told in the status bar, for the pages laid out so far; the
// button shows every one of them. A report that lost nothing says nothing.
TEST_F(PreviewTest, TheStatusBarSaysWhatWasCut)
{
    // The second value is 11 characters repeated 30 times, 330 in all. Even shrunk, it cannot fit
    // an object 4 mm high, while the first row fits, so exactly one warning is expected and it
    // names page 2.
    rows = MemoryDataSet(u"Rows"_s, {u"No"_s}, {{u"1"_s}, {QString(u"Кедр Строй "_s).repeated(30)}});
    t.pages[0].bands[0].objects[0].shrinkToFit = true;
    t.pages[0].bands[0].objects[0].height = 4_mm;
    auto f = preview();
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    auto* cuts = f->findChild<QLabel*>(u"CutsLabel"_s);
    ASSERT_NE(cuts, nullptr);
    // Cuts are found while a page is laid out, so page 2 has to be reached before its warning can
    // be counted on.
    f->nextPage();
    ASSERT_EQ(f->warnings().size(), 1);
    EXPECT_TRUE(f->cutsText().startsWith(u"Не поместилось: Страница 2: объект «No»: текст не поместился"_s))
        << f->cutsText().toStdString();
    EXPECT_LE(f->cutsText().size(), 200) << "a long value is not quoted whole in the status bar";
    EXPECT_TRUE(cuts->isVisible());
    // The label may hold a shortened line ending in «…». Taking that one character off must leave
    // a beginning of the full text; either form is accepted, since the room depends on the window
    // and the font.
    const QString shown = cuts->text();
    EXPECT_TRUE(shown == f->cutsText() ||
                (shown.endsWith(u'…') && f->cutsText().startsWith(shown.chopped(1))))
        << "the line, elided to the room there is: " << shown.toStdString();
    EXPECT_LE(f->minimumSizeHint().width(), 800) << "a long warning does not widen the window";
    ScriptedPrompter prompter;
    f->showCuts();
    EXPECT_EQ(prompter.informed, f->warnings());

    rows = MemoryDataSet(u"Rows"_s, {u"No"_s}, {{u"1"_s}, {u"2"_s}});
    auto whole = preview();
    whole->show();
    // Goes to the end so that the absence of warnings is judged over the whole report and not just
    // over the pages laid out on opening.
    whole->lastPage();
    EXPECT_TRUE(whole->warnings().isEmpty());
    EXPECT_TRUE(whole->cutsText().isEmpty());
    EXPECT_FALSE(whole->findChild<QLabel*>(u"CutsLabel"_s)->isVisible());
}

TEST_F(PreviewTest, KeysFindTextAndShowTheHelp)
{
    auto f = preview();
    f->show();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    ScriptedPrompter prompter;
    prompter.answerInput(u"Страница-3"_s);
    QTest::keyClick(f.get(), Qt::Key_F, Qt::ControlModifier);
    // The prompter records a text question as its title and label joined by «|».
    EXPECT_EQ(prompter.prompts, QStringList{u"Найти|Найти текст:"_s});
    EXPECT_EQ(f->pageIndex(), 2);
    // F3 repeats the last text: after «Страница-3» at index 2, the next page containing it is
    // «Страница-30», index 29. Shift+F3 goes back to index 2.
    QTest::keyClick(f.get(), Qt::Key_F3);
    EXPECT_EQ(f->pageIndex(), 29);
    QTest::keyClick(f.get(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(f->pageIndex(), 2);
    QTest::keyClick(f.get(), Qt::Key_F1);
    ASSERT_EQ(prompter.informed.size(), 1);
    EXPECT_EQ(prompter.informed[0], TPreviewForm::helpText());
    EXPECT_TRUE(prompter.informed[0].contains(u"Ctrl+F — найти текст"_s));
}

TEST_F(PreviewTest, SavedReportOpensWithEveryPageAndABrokenOneIsRefusedByName)
{
    ScriptedPrompter prompter;
    const QString saved = dir.filePath(u"orders"_s);
    {
        auto f = preview();
        prompter.answerFile(saved);
        f->saveReport();
        EXPECT_EQ(f->pagesLaidOut(), 200) << "saving lays out every page";
    }
    ASSERT_TRUE(QFile::exists(saved + u".kpr"_s)) << "the file gets its extension";

    // One row numbered 99 now stands in for the old 200. If the form still showed its own layout
    // after loading, both the page count and the text of page 6 would differ from what was saved.
    rows = MemoryDataSet(u"Rows"_s, {u"No"_s}, {{u"99"_s}});
    auto f = preview();
    prompter.answerFile(saved + u".kpr"_s);
    f->loadReport();
    EXPECT_TRUE(f->allLaidOut());
    EXPECT_EQ(f->pagesLaidOut(), 200);
    EXPECT_EQ(f->statusText(), u"Страница 1 из 200"_s);
    EXPECT_EQ(f->page(5).items.at(0).text(), u"Страница-6"_s);
    f->lastPage();
    EXPECT_EQ(f->pageIndex(), 199);

    const QString broken = dir.filePath(u"broken.kpr"_s);
    // The first 100 bytes make a file that begins properly and stops in the middle, so the refusal
    // has to come from reading the contents, not from a missing file.
    writeFile(broken, readFile(saved + u".kpr"_s).left(100));
    prompter.answerFile(broken);
    QAction* open = nullptr;
    // The action is looked up by its visible caption, whose last character is the single sign «…»
    // and not three dots. Triggering it checks the path a user takes, where a failed load must end
    // as a message.
    for (QAction* a : f->findChildren<QAction*>())
        if (a->text() == u"Открыть…"_s)
            open = a;
    ASSERT_TRUE(open);
    open->trigger();
    ASSERT_EQ(prompter.informed.size(), 1);
    EXPECT_EQ(prompter.informed[0],
              u"Подготовленный отчет «%1» не открыт: текст обрывается — файл обрезан."_s.arg(broken));
    EXPECT_EQ(f->pagesLaidOut(), 200) << "the pages shown stay";
}

TEST_F(PreviewTest, ExportsHtmlCsvAndText)
{
    rows = MemoryDataSet(u"Rows"_s, {u"No"_s}, {{u"1"_s}, {u"2"_s}});
    auto f = preview();
    ScriptedPrompter prompter;
    // Given without an extension, yet read back below as orders.html: the export adds it. The
    // other two names already carry theirs and stay as they are.
    prompter.answerFile(dir.filePath(u"orders"_s));
    f->exportHtml();
    prompter.answerFile(dir.filePath(u"orders.csv"_s));
    f->exportCsv();
    prompter.answerFile(dir.filePath(u"orders.txt"_s));
    f->exportText();
    EXPECT_EQ(prompter.prompts,
              (QStringList{u"Сохранить в HTML"_s, u"Сохранить в CSV"_s, u"Сохранить в текст"_s}));
    EXPECT_TRUE(QString::fromUtf8(readFile(dir.filePath(u"orders.html"_s))).contains(u">Страница-2</div>"_s));
    EXPECT_TRUE(QString::fromUtf8(readFile(dir.filePath(u"orders.csv"_s))).contains(u";Страница-2\r\n"_s));
    // Each page's text ends with a line feed, and a form feed stands between pages but not after
    // the last.
    EXPECT_EQ(QString::fromUtf8(readFile(dir.filePath(u"orders.txt"_s))), u"Страница-1\n\fСтраница-2\n"_s);
}

// PreviewReport over the storage, with the shipped form put beside the test program for the run.
class PreviewReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db = freshDatabase(m_dir.filePath(u"DB"_s));
        restoreBuiltInWords();
        restoreDig2StrDefaults();
        setMonthes([] { return builtInMonthes(); });
        m_form = OriginDirFile(TReportForm::templateName());
        // The run puts its own copy of the form here and TearDown() deletes that path, so the
        // place is expected to be empty beforehand.
        ASSERT_FALSE(QFile::exists(m_form)) << "the test program's folder holds no form of its own";
        QDir().mkpath(QFileInfo(m_form).absolutePath());
        ASSERT_TRUE(QFile::copy(QStringLiteral(KESTREL_SOURCE_DIR "/src/print/Forms/Plat.frf"), m_form));
    }
    void TearDown() override
    {
        QFile::remove(m_form);
        // rmdir removes only an empty directory, so a folder holding other files stays.
        QDir().rmdir(QFileInfo(m_form).absolutePath());
        setMonthes(nullptr);
        m_db.reset();
    }
    // Stores an order with the given number and a fixed total, and returns the key by which the
    // print commands take it. That key need not equal the number.
    static int addOrder(int no) { return addRow(u"PLAT"_s, {{u"No"_s, no}, {u"Total"_s, 100.0}}); }

    QString m_form;

private:
    ScopedLocale m_locale{QLocale(QLocale::Russian, QLocale::Russia)};
    QTemporaryDir m_dir;
    std::unique_ptr<data::Database> m_db;
};

TEST_F(PreviewReportTest, ShowsTheListedOrdersInThePreview)
{
    const int a = addOrder(7), b = addOrder(8);
    ScriptedPrompter prompter;
    QStringList shown;
    // Runs in place of the modal exec(), so the form can be examined while PreviewReport() is
    // still inside its call. The cast relies on that dialog being the preview form.
    prompter.onExec = [&](QDialog& d) {
        auto& f = static_cast<TPreviewForm&>(d);
        shown << f.windowTitle();
        // Lays out the rest of the report first; otherwise the loop up to pagesLaidOut() could
        // miss the later orders.
        f.lastPage();
        for (int i = 0; i < f.pagesLaidOut(); ++i)
            for (const DrawItem& item : f.page(i).items)
                if (item.objectName == u"Title"_s)
                    shown << item.text();
        return int(QDialog::Rejected);
    };
    // The keys are given in the reverse of the order they were added, so the expected titles, 8
    // before 7, show that the pages follow the list and not the table.
    PreviewReport(u"%1,%2"_s.arg(b).arg(a));
    EXPECT_EQ(shown,
              (QStringList{u"Платежка"_s, u"ПЛАТЕЖНОЕ ПОРУЧЕНИЕ № 8"_s, u"ПЛАТЕЖНОЕ ПОРУЧЕНИЕ № 7"_s}));

    EXPECT_THROW(PrintReport(u"1) OR (1=1"_s), Error);
    QFile::remove(m_form);
    // A plain EXPECT_THROW would accept an error of this type for another reason; catching it here
    // lets the message be checked as well.
    try {
        PrintReport(QString::number(a));
        ADD_FAILURE() << "a missing form was not reported";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(u"файл не найден"_s)) << e.message().toStdString();
    }
    EXPECT_EQ(shown.size(), 3) << "nothing is shown without a form";
}

TEST(PrintCommandCheck, RefusesABlankAmountAndReportsOneTooLarge)
{
    ScriptedPrompter prompter;
    QStringList events;
    // Stands for storing the order and giving back its key. Both callbacks write to the same list,
    // so it shows which of them ran and in what order.
    auto idList = [&] {
        events << u"stored"_s;
        return u"12"_s;
    };
    auto command = [&](const QString& ids) { events << u"printed "_s + ids; };
    EXPECT_FALSE(checkedPrintCommand(true, idList, command));
    EXPECT_EQ(prompter.informed, QStringList{u"Сумма не задана !"_s});
    EXPECT_TRUE(events.isEmpty()) << "nothing is stored";

    EXPECT_TRUE(checkedPrintCommand(false, idList, command));
    EXPECT_EQ(events, (QStringList{u"stored"_s, u"printed 12"_s}));

    events.clear();
    prompter.informed.clear();
    // An invalid floating point operation during printing is turned into a message and a false
    // result, while the RangeError below passes through to the caller: only the one kind of error
    // is read as an amount too large.
    EXPECT_FALSE(checkedPrintCommand(false, idList, [](const QString&) {
        throw InvalidOperationError(u"Invalid floating point operation"_s);
    }));
    EXPECT_EQ(events, QStringList{u"stored"_s}) << "the order is stored before the amount fails";
    EXPECT_EQ(prompter.informed, QStringList{u"Сумма слишком велика"_s});
    EXPECT_THROW(checkedPrintCommand(false, idList, [](const QString&) { throw RangeError(u"range"_s); }),
                 RangeError);
}

TEST_F(PreviewTest, CalibrationPagePrintsWithTheOffsetAndTheAnswerIsKept)
{
    auto f = preview();
    f->printerOffset = [](const QString&) { return QPointF(2, 1); };
    std::vector<QPointF> saved;
    f->savePrinterOffset = [&](const QString&, QPointF p) { saved.push_back(p); };
    ScriptedPrompter prompter;
    const QString pdf = dir.filePath(u"calibration.pdf"_s);
    // Takes the print dialog's place and sends its printer to a PDF file, so the calibration sheet
    // can be read back and measured.
    prompter.onExec = [&](QDialog& d) {
        QPrinter* printer = static_cast<QPrintDialog&>(d).printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    };
    // The two numbers are separated by a semicolon, which leaves both the comma and the point free
    // as decimal signs: this answer reads as 1.5 and -0.5.
    prompter.answerInput(u"1,5; -0.5"_s);
    f->calibrate();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], QPointF(1.5, -0.5));
    const PdfText text = readPdf(pdf);
    ASSERT_EQ(text.pagesMm.size(), 1u);
    if (const PdfWord* w = text.find(0, u"Калибровка"_s)) {
        // The sheet is printed with the offset already in force, 2 mm to the right, and not with
        // the one typed in afterwards: the word expected at 40 mm stands at 42.
        EXPECT_NEAR(w->boxMm.left(), 40 + 2, 0.3);
    }

    // One number, no numbers, a shift too large to accept, and three numbers. Each must throw
    // without saving, which the count after the loop confirms.
    for (const QString& bad : {u"1,5"_s, u"a; b"_s, u"60; 0"_s, u"1;2;3"_s}) {
        prompter.answerInput(bad);
        EXPECT_THROW(f->calibrate(), Error) << bad.toStdString();
    }
    prompter.answerInput(std::nullopt);
    f->calibrate();
    EXPECT_EQ(saved.size(), 1u) << "a cancelled answer keeps the offset";
}

// The print dialog's file printer has no name: its offset is asked for, kept and used under the name
// the dialog shows, never under an empty one that keeps nothing.
TEST_F(PreviewTest, TheFilePrinterKeepsAnOffsetUnderItsOwnName)
{
    const QString name = TPreviewForm::FilePrinterName.toString();
    QPrinter file;
    file.setOutputFormat(QPrinter::PdfFormat);
    // A printer writing to a PDF file has no device name of its own, so the key falls back to the
    // fixed name.
    EXPECT_EQ(TPreviewForm::printerKey(file), name);

    auto f = preview();
    // Unlike the calibration test above, this one uses the real settings functions, so the offset
    // goes through storage and back before printTo() uses it.
    f->printerOffset = printerOffsetFromSettings;
    f->savePrinterOffset = savePrinterOffsetToSettings;
    ScriptedPrompter prompter;
    prompter.onExec = [&](QDialog& d) {
        QPrinter* printer = static_cast<QPrintDialog&>(d).printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(dir.filePath(u"calibration.pdf"_s));
        return int(QDialog::Accepted);
    };
    prompter.answerInput(u"2; 1"_s);
    f->calibrate();
    ASSERT_EQ(prompter.prompts.size(), 1);
    EXPECT_TRUE(prompter.prompts[0].contains(u"Сдвиг принтера «%1» в мм"_s.arg(name)))
        << prompter.prompts[0].toStdString();
    EXPECT_EQ(printerOffsetFromSettings(name), QPointF(2, 1)) << "kept";

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = dir.filePath(u"printed.pdf"_s);
    printer.setOutputFileName(printed);
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(1, 1);
    f->printTo(printer);
    const PdfText text = readPdf(printed); // held: the word points into it
    const PdfWord* w = text.find(0, u"Страница-1"_s);
    ASSERT_TRUE(w);
    // The text starts 20 mm from the sheet's edge without a shift, so the stored 2 mm puts it at
    // 22.
    EXPECT_NEAR(w->boxMm.left(), 20 + 2, 0.3) << "and used";
    // Writes a zero offset under the same name, so that a later use of these settings does not
    // pick up the 2 and 1 stored here.
    savePrinterOffsetToSettings(name, QPointF());
}

// On a 1024×768 screen the preview fits, frame included, with its whole tool bar.
TEST_F(PreviewTest, FitsASmallScreen)
{
    // Needs a second screen of exactly 1024×768 from the platform the tests run on; the checks
    // that follow stop the test if it is not there.
    QScreen* small = QGuiApplication::screens().value(1);
    ASSERT_NE(small, nullptr);
    ASSERT_EQ(small->availableGeometry().size(), QSize(1024, 768));
    // Declared before the form because it is the form's parent: locals are destroyed in reverse
    // order, so the form goes first. The other way round the parent would delete a child that
    // lives on the stack.
    QWidget main;
    main.setScreen(small);
    main.setGeometry(small->availableGeometry().adjusted(20, 20, -200, -200));
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    TPreviewForm f(std::make_unique<ReportLayout>(t, std::vector<ReportDataSet*>{&rows}), u"Платежка"_s,
                   &main);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const QRect area = small->availableGeometry();
    EXPECT_TRUE(area.contains(f.frameGeometry()))
        << f.x() << "," << f.y() << " " << f.width() << "x" << f.height();
    QToolBar* bar = f.findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    for (QAction* a : bar->actions()) {
        QWidget* button = bar->widgetForAction(a);
        if (button && !a->isSeparator()) {
            // A button's position is relative to its tool bar, so it is converted to the form's
            // coordinates first. A button pushed beyond the window's edge would fail the test.
            EXPECT_TRUE(f.rect().contains(QRect(button->mapTo(&f, QPoint()), button->size())))
                << a->text().toStdString();
        }
    }
}
