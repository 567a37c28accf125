/*
 * Builds small report templates in memory, lays them out and checks what the PDF, PNG and HTML
 * writers make of the result. Data flows from a ReportTemplate and in-memory data sets through
 * ReportLayout::run to a LaidReport, which is written or rendered and then read back as words,
 * fonts or pixels. Expected positions are worked out in millimetres from page margin, object
 * offset and padding, independently of the layout. Files go to a QTemporaryDir, so they vanish
 * with the test.
 */
#include "PrintFixture.h"
#include "TestSupport.h"
#include "print/engine/ReportDataSet.h"
#include "print/engine/ReportExport.h"
#include "print/engine/ReportPainter.h"
#include "print/engine/TemplateFile.h"
#include "print/engine/TextFitter.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace kestrel;
using namespace kestrel::report;
using namespace kestrel::test;
using namespace Qt::StringLiterals;

namespace {

constexpr double Tolerance = 0.5; // mm

// A page with cells laid out like the top of a payment order; every value comes from the data set.
ReportTemplate cells()
{
    ReportTemplate t;
    t.title = u"Платежка"_s;
    ReportPage p = a4Page();
    // Left 20 and top 12 are the offsets added to the expected positions below; the side margins
    // leave 210 - 20 - 10 = 180 mm, the width of the rule.
    p.margins = {20_mm, 12_mm, 10_mm, 10_mm};
    auto cell = [](const QString& name, const QString& text, Mm x, Mm y, Mm w, Mm h, HAlign a) {
        ReportObject o = textObject(name, text, x, y, w, h);
        o.font.family = u"Liberation Serif"_s;
        o.padding = 0.5_mm;
        o.hAlign = a;
        o.frame.bottom = Stroke{};
        return o;
    };
    ReportObject title =
        cell(u"Title"_s, u"ПЛАТЕЖНОЕ ПОРУЧЕНИЕ № [Plats.No]"_s, 0_mm, 11.7_mm, 90_mm, 6.5_mm, HAlign::Left);
    title.font.bold = true;
    title.font.sizePt = 12;
    title.vAlign = VAlign::Bottom;
    // The rule lies 100 mm below the band's top, so 112 mm below the sheet's edge with the 12 mm
    // margin.
    ReportObject rule;
    rule.kind = ObjectKind::Line;
    rule.name = u"Rule"_s;
    rule.y = 100_mm;
    rule.width = 180_mm;
    // The band ends at 12 + 270 = 282 mm, above the bottom margin at 287, so one order fits on one
    // sheet.
    Band master =
        band(BandKind::MasterData, u"Order"_s, 270_mm,
             {title, cell(u"Inn"_s, u"ИНН [Plats.SrcINN]"_s, 0_mm, 39.3_mm, 50.1_mm, 4.7_mm, HAlign::Left),
              cell(u"Sum"_s, u"[Plats.Total]"_s, 115.2_mm, 39.3_mm, 64.8_mm, 4.7_mm, HAlign::Right),
              cell(u"Code"_s, u"0401060"_s, 164.9_mm, 0.1_mm, 15_mm, 4.2_mm, HAlign::Center), rule});
    master.dataSet = u"Plats"_s;
    // Starts a fresh sheet for a further order, which is why two rows give two pages.
    master.newPagePerRow = true;
    p.bands.push_back(master);
    t.pages.push_back(p);
    return t;
}

MemoryDataSet twoOrders()
{
    // The rows differ in the length of the number and in the form of the amount (with kopecks, and
    // whole with =), so right alignment is tried on texts of unequal width.
    return MemoryDataSet(
        u"Plats"_s, {u"No"_s, u"SrcINN"_s, u"Total"_s},
        {{u"17"_s, u"7707083893"_s, u"1234-56"_s}, {u"18"_s, u"500100732259"_s, u"1770="_s}});
}

void expectNear(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, Tolerance) << what;
}

} // namespace

TEST(PdfOutput, TextOfEveryObjectIsWhereTheTemplatePutsIt)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"orders.pdf"_s);
    MemoryDataSet ds = twoOrders();
    const ReportTemplate t = cells();
    const LaidReport laid = ReportLayout(t, {&ds}).run();
    writePdf(laid, pdf);

    const PdfText text = readPdf(pdf);
    ASSERT_EQ(text.pagesMm.size(), 2u);
    EXPECT_NEAR(text.pagesMm[0].width(), 210, 0.1);
    EXPECT_NEAR(text.pagesMm[0].height(), 297, 0.1);
    // The form code is fourth in the band's list but comes first here because it stands highest on
    // the sheet, 0.1 mm below the band's top.
    EXPECT_EQ(text.pageText(0), u"0401060 ПЛАТЕЖНОЕ ПОРУЧЕНИЕ № 17 ИНН 7707083893 1234-56"_s);
    EXPECT_EQ(text.pageText(1), u"0401060 ПЛАТЕЖНОЕ ПОРУЧЕНИЕ № 18 ИНН 500100732259 1770="_s);

    for (int page = 0; page < 2; ++page) {
        // Left-aligned: the first word starts at the cell's left plus the padding.
        const DrawItem& inn = *std::find_if(laid.pages[page].items.begin(), laid.pages[page].items.end(),
                                            [](const DrawItem& d) { return d.objectName == u"Inn"_s; });
        // A word that is not found is passed over here, since the comparison of the whole page
        // text has already reported it.
        if (const PdfWord* w = text.find(page, u"ИНН"_s)) {
            // Margin, cell and padding give 20.5 mm from the left, and 12 + 39.3 + 0.5 = 51.8 mm
            // from the top.
            expectNear(w->boxMm.left(), 20 + 0 + 0.5, "ИНН left");
            expectNear(w->boxMm.top(), 12 + 39.3 + 0.5, "ИНН top");
            expectNear(w->boxMm.top(), inn.textRectMm.top(), "ИНН top as laid out");
        }
        // Right-aligned: the amount ends at the cell's right minus the padding.
        if (const PdfWord* w = text.find(page, page == 0 ? u"1234-56"_s : u"1770="_s)) {
            expectNear(w->boxMm.right(), 20 + 115.2 + 64.8 - 0.5, "amount right");
            expectNear(w->boxMm.top(), 12 + 39.3 + 0.5, "amount top");
        }
        // Centred in its box.
        if (const PdfWord* w = text.find(page, u"0401060"_s))
            expectNear(w->boxMm.center().x(), 20 + 164.9 + 7.5, "form code centre");
        // Bottom-aligned title: its line ends at the cell's bottom minus the padding.
        if (const PdfWord* w = text.find(page, u"ПЛАТЕЖНОЕ"_s)) {
            expectNear(w->boxMm.left(), 20.5, "title left");
            expectNear(w->boxMm.bottom(), 12 + 11.7 + 6.5 - 0.5, "title bottom");
        }
    }
}

TEST(PdfOutput, FontsAreEmbeddedAndTheTitleIsSet)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"orders.pdf"_s);
    MemoryDataSet ds = twoOrders();
    const ReportTemplate t = cells();
    writePdf(ReportLayout(t, {&ds}).run(), pdf);
    // The first two lines of the font table are its heading; mid(2) leaves one line per font.
    const QStringList fonts = pdfFonts(pdf).split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& f : fonts)
        EXPECT_TRUE(f.contains(u"Liberation"_s) && f.contains(u" yes "_s)) << f.toStdString();
}

TEST(PdfOutput, FailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"orders.pdf"_s);
    MemoryDataSet ds = twoOrders();
    const ReportTemplate t = cells();
    writePdf(ReportLayout(t, {&ds}).run(), pdf);
    const QByteArray before = readFile(pdf);
    // Makes sure there is a real old file, so that the later comparison is not between two empty
    // arrays.
    ASSERT_TRUE(before.startsWith("%PDF"));
    try {
        // A default LaidReport has no pages; writePdf refuses it with an ExportError, and the old
        // file must stay byte for byte as it was.
        writePdf(LaidReport{}, pdf);
        ADD_FAILURE() << "an empty report was written";
    } catch (const ExportError& e) {
        EXPECT_EQ(e.message(), u"Файл PDF «%1» не записан: в отчете нет ни одной страницы."_s.arg(pdf));
    }
    EXPECT_EQ(readFile(pdf), before);
    EXPECT_THROW(writePdf(ReportLayout(t, {&ds}).run(), dir.filePath(u"missing/x.pdf"_s)), ExportError);
}

TEST(PngOutput, OnePicturePerPageAtTheChosenResolution)
{
    QTemporaryDir dir;
    MemoryDataSet ds = twoOrders();
    const ReportTemplate t = cells();
    const QStringList files = writePng(ReportLayout(t, {&ds}).run(), dir.path(), u"order"_s, 150);
    ASSERT_EQ(files, QStringList({dir.filePath(u"order-001.png"_s), dir.filePath(u"order-002.png"_s)}));
    const QImage page(files[1]);
    // 210 x 150 / 25.4 = 1240.2 and 297 x 150 / 25.4 = 1753.9, rounded to whole pixels.
    EXPECT_EQ(page.size(), QSize(1240, 1754));
    // The rule across the band at 12 + 100 mm from the top is drawn there and not 1 mm away.
    auto dark = [&](double xMm, double yMm) {
        // Truncates millimetres to a pixel: y 112 gives row 661. A millimetre is about 6 pixels
        // here, so the neighbours at 111 and 113 are clear of a thin rule.
        return qGray(page.pixel(int(xMm * 150 / 25.4), int(yMm * 150 / 25.4))) < 128;
    };
    EXPECT_TRUE(dark(100, 112));
    EXPECT_FALSE(dark(100, 111));
    EXPECT_FALSE(dark(100, 113));
}

TEST(PngOutput, PicturesAndCheckBoxesAreDrawnInTheirBoxes)
{
    ReportTemplate t;
    ReportPage p = a4Page();
    // With no margins an object's own x and y are its place on the sheet, and the probes below can
    // use them directly.
    p.margins = {0_mm, 0_mm, 0_mm, 0_mm};
    auto object = [](ObjectKind kind, const QString& name, Mm x) {
        ReportObject o;
        o.kind = kind;
        o.name = name;
        o.x = x;
        o.y = 10_mm;
        o.width = o.height = 10_mm;
        return o;
    };
    ReportObject png = object(ObjectKind::Picture, u"Png"_s, 10_mm);
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    // Encodes straight into png.pictureData, so this has to be done before the band takes its copy
    // of png.
    QBuffer buffer(&png.pictureData);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    ReportObject svg = object(ObjectKind::Picture, u"Svg"_s, 30_mm);
    svg.pictureFormat = PictureFormat::Svg;
    svg.pictureData = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                      R"(<rect width="10" height="10" fill="#0000ff"/></svg>)";
    ReportObject on = object(ObjectKind::CheckBox, u"On"_s, 50_mm);
    on.expression = u"[Plats.Flag]"_s;
    ReportObject off = object(ObjectKind::CheckBox, u"Off"_s, 70_mm);
    off.expression = u"[Plats.Other]"_s;
    ReportObject filled = textObject(u"Filled"_s, QString(), 90_mm, 10_mm, 10_mm, 10_mm);
    filled.fill = QColor(Qt::green);
    filled.frame.right = Stroke{1_mm, LineStyle::Solid, Qt::black};
    Band b = band(BandKind::MasterData, u"Row"_s, 30_mm, {png, svg, on, off, filled});
    b.dataSet = u"Plats"_s;
    p.bands.push_back(b);
    t.pages.push_back(p);
    // One row with both answers: 1 ticks a box, while the word нет leaves it empty.
    MemoryDataSet ds(u"Plats"_s, {u"Flag"_s, u"Other"_s}, {{u"1"_s, u"нет"_s}});
    const QImage page = renderPage(ReportLayout(t, {&ds}).run().pages.at(0), 100);
    auto at = [&](double xMm, double yMm) {
        return page.pixelColor(int(xMm * 100 / 25.4), int(yMm * 100 / 25.4));
    };
    EXPECT_EQ(at(15, 15), QColor(Qt::red));
    EXPECT_EQ(at(35, 15), QColor(Qt::blue));
    EXPECT_LT(qGray(at(55, 15).rgb()), 128) << "the cross of a checked box";
    EXPECT_EQ(at(75, 15), QColor(Qt::white));
    EXPECT_LT(qGray(at(72, 10).rgb()), 128) << "the border of a box";
    EXPECT_EQ(at(95, 15), QColor(Qt::green));
    EXPECT_EQ(at(100, 15), QColor(Qt::black)) << "the right frame line";
    EXPECT_EQ(at(103, 15), QColor(Qt::white));
}

TEST(PngOutput, TextMeasuredToFitStaysInItsCellAtAnyResolution)
{
    // A line that only just fits: measured at the layout's resolution, drawn on coarse pictures.
    const QString line = u"7727406020 УФК по г. Москве (ИФНС России № 27 по г. Москве) и еще слова"_s;
    FitRequest r;
    r.text = line;
    r.font.family = u"Liberation Serif"_s;
    r.widthMm = 1000;
    r.heightMm = 10;
    // Width of the line in millimetres: the advance in the measuring device's pixels, times 25.4,
    // over its resolution.
    const double natural = [&] {
        QFontMetricsF m(reportFont(r.font, 10), measuringDevice());
        return m.horizontalAdvance(line) * 25.4 / MeasuringDpi;
    }();
    ReportTemplate t;
    ReportPage p = a4Page();
    // Leaves 0.05 mm to spare, less than a pixel even at 300 dpi (0.085 mm), so a picture that
    // rounds letter widths up would run out of the cell.
    ReportObject o = textObject(u"Name"_s, line, 0_mm, 0_mm, Mm::fromMm(natural + 0.05), 6_mm);
    o.font = r.font;
    p.bands.push_back(band(BandKind::PageHeader, u"Header"_s, 10_mm, {o}));
    t.pages.push_back(p);
    MemoryDataSet none(u"None"_s, {});
    const LaidReport laid = ReportLayout(t, {&none}).run();
    // A wrapped line would be narrower, and the search for ink would prove nothing.
    ASSERT_EQ(laid.pages.at(0).items.at(0).lines.size(), 1u) << "the line fits as measured";
    for (int dpi : {72, 96, 120, 150, 300}) {
        const QImage page = renderPage(laid.pages[0], dpi);
        // First column past the cell: 20 mm is the left margin that a4Page sets, the edge is
        // rounded up, and one pixel is left for smoothing.
        const int right = int(std::ceil((20 + natural + 0.05) * dpi / 25.4)) + 1;
        int inkBeyond = 0;
        for (int x = right; x < right + dpi / 10; ++x)
            for (int y = int(10 * dpi / 25.4); y < int(16 * dpi / 25.4); ++y)
                inkBeyond += qGray(page.pixel(x, y)) < 200;
        EXPECT_EQ(inkBeyond, 0) << "ink right of the cell at " << dpi << " dpi";
    }
}

// A picture is drawn from what it carries: an SVG's references to files of the computer are not
// followed, whatever their form, and one to a pipe does not stop the print; an embedded image is
// still drawn.
TEST(PngOutput, AnSvgPictureDrawsNothingFromOutsideItself)
{
    QTemporaryDir dir;
    const QString redFile = dir.filePath(u"red.png"_s);
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(redFile, "PNG"));
    const QString pipe = dir.filePath(u"pipe"_s);
    // Opening a FIFO for reading waits until a writer opens it, and none does here; a renderer
    // that followed the reference would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QByteArray redData;
    {
        QBuffer buffer(&redData);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
    }
    const QByteArray embedded = "data:image/png;base64," + redData.toBase64();
    // Hides the path one level down: the outer reference is embedded data, which by itself may be
    // drawn, but the SVG inside it points at the red file.
    const QByteArray nestedSvg =
        "data:image/svg+xml;base64," +
        (R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="10" )"
         R"(height="10"><image width="10" height="10" xlink:href=")" +
         redFile.toUtf8() + R"("/></svg>)")
            .toBase64();
    const struct
    {
        const char* what;
        QByteArray reference;
        bool drawn;
    } cases[] = {
        {"xlink:href, a path", "xlink:href=\"" + redFile.toUtf8() + "\"", false},
        {"href, a path", "href=\"" + redFile.toUtf8() + "\"", false},
        {"a file URL", "xlink:href=\"file://" + redFile.toUtf8() + "\"", false},
        {"a pipe", "xlink:href=\"" + pipe.toUtf8() + "\"", false},
        {"an SVG embedded with a path in it", "xlink:href=\"" + nestedSvg + "\"", false},
        {"an embedded PNG", "xlink:href=\"" + embedded + "\"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReportTemplate t;
        ReportPage p = a4Page();
        p.margins = {0_mm, 0_mm, 0_mm, 0_mm};
        ReportObject svg;
        svg.kind = ObjectKind::Picture;
        svg.name = u"Svg"_s;
        svg.x = svg.y = 10_mm;
        svg.width = svg.height = 10_mm;
        svg.pictureFormat = PictureFormat::Svg;
        // The drawing is 10 units on a 10 mm box from y = 10: the blue strip covers 10 to 12 mm
        // and the image 12 to 20.
        svg.pictureData =
            R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
            R"(width="10" height="10"><rect width="10" height="2" fill="#0000ff"/>)"
            R"(<image x="0" y="2" width="10" height="8" )" +
            c.reference + "/></svg>";
        p.bands.push_back(band(BandKind::PageHeader, u"Head"_s, 30_mm, {svg}));
        t.pages.push_back(p);
        // The template file checks its pictures as it reads them: that must not follow them either.
        const ReportTemplate read = TemplateFile::parse(TemplateFile::serialize(t), u"form.frf"_s);
        const LaidReport laid = ReportLayout(read, {}).run();
        const QImage page = renderPage(laid.pages.at(0), 100);
        const auto at = [&](double xMm, double yMm) {
            return page.pixelColor(int(xMm * 100 / 25.4), int(yMm * 100 / 25.4));
        };
        // Rules out that the whole SVG was dropped, which would also leave white below.
        EXPECT_EQ(at(15, 10.5), QColor(Qt::blue)) << "the picture itself is drawn";
        EXPECT_EQ(at(15, 16), c.drawn ? QColor(Qt::red) : QColor(Qt::white));
        // Nor does the page in HTML carry the reference for a browser to follow.
        const QRegularExpressionMatch m =
            QRegularExpression(u"data:image/svg\\+xml;base64,([A-Za-z0-9+/=]+)"_s)
                .match(QString::fromUtf8(htmlOf(laid)));
        // Without a match captured(1) would be empty, and the checks that something is absent
        // would pass on nothing.
        ASSERT_TRUE(m.hasMatch());
        const QByteArray inHtml = QByteArray::fromBase64(m.captured(1).toLatin1());
        EXPECT_TRUE(inHtml.contains("#0000ff")) << inHtml.toStdString();
        // Covers the red file and the pipe, which both lie in this folder.
        EXPECT_FALSE(inHtml.contains(dir.path().toUtf8())) << inHtml.toStdString();
        // The nested SVG holds its path in base64, where the search for the folder would miss it,
        // so its data type must be gone as well.
        EXPECT_FALSE(inHtml.contains("svg+xml")) << inHtml.toStdString();
    }
}
