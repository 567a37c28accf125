// The laid-out pages written as a prepared report, HTML, CSV and plain text, each read back; and
// barcodes: encoded through libzint and drawn as modules of the right size.
#include "FailingDevice.h"
#include "PrintFixture.h"
#include "TestSupport.h"
#include "print/engine/Barcode.h"
#include "print/engine/PreparedReportFile.h"
#include "print/engine/ReportDataSet.h"
#include "print/engine/ReportExport.h"
#include "print/engine/ReportPainter.h"
#include "print/engine/TemplateFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace kestrel;
using namespace kestrel::report;
using namespace kestrel::test;
using namespace Qt::StringLiterals;

namespace {

// Sets only the kind, name and frame. Callers fill in what the kind needs afterwards: an
// expression for the check box, a PNG for the picture, text for a barcode.
ReportObject object(ObjectKind kind, const QString& name, Mm x, Mm y, Mm w, Mm h)
{
    ReportObject o;
    o.kind = kind;
    o.name = name;
    o.x = x;
    o.y = y;
    o.width = w;
    o.height = h;
    return o;
}

// One order per page: a right-aligned amount listed before the label left of it, a purpose with
// characters that the formats must escape, a rule, a check box, a picture and a QR code.
ReportTemplate orderTemplate()
{
    ReportTemplate t;
    t.title = u"Платежка"_s;
    ReportPage p = a4Page();
    // Positions are relative to the band and the page margins. With a left margin of 20 mm and a
    // top margin of 10 mm this object is laid at x = 120 mm, y = 20 mm, the numbers the CSV test
    // expects.
    ReportObject sum = textObject(u"Sum"_s, u"[Rows.Sum]"_s, 100_mm, 10_mm, 60_mm, 5_mm);
    sum.hAlign = HAlign::Right;
    ReportObject label = textObject(u"Label"_s, u"Сумма"_s, 0_mm, 10_mm, 30_mm, 5_mm);
    ReportObject purpose = textObject(u"Purpose"_s, u"[Rows.Purpose]"_s, 0_mm, 30_mm, 180_mm, 5_mm);
    // A height of zero makes the line horizontal, so both of its ends come out at y = 30 mm in the
    // HTML.
    ReportObject rule = object(ObjectKind::Line, u"Rule"_s, 0_mm, 20_mm, 180_mm, 0_mm);
    ReportObject check = object(ObjectKind::CheckBox, u"Budget"_s, 0_mm, 40_mm, 4_mm, 4_mm);
    check.expression = u"[Rows.Budget]"_s;
    ReportObject picture = object(ObjectKind::Picture, u"Logo"_s, 10_mm, 40_mm, 4_mm, 4_mm);
    QImage red(2, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The buffer writes straight into picture.pictureData, so the PNG has to be saved before the
    // object is copied into the band's list below.
    QBuffer buffer(&picture.pictureData);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    ReportObject qr = object(ObjectKind::Barcode, u"QR"_s, 20_mm, 40_mm, 29_mm, 29_mm);
    qr.text = u"[Rows.Sum]"_s;
    // Stands for everything that must stay out of the output: the HTML and text tests look for
    // this string and fail if it turns up.
    ReportObject hidden = textObject(u"Hidden"_s, u"не печатается"_s, 0_mm, 100_mm, 50_mm, 5_mm);
    hidden.visible = false;
    // The order of the list matters to the tests. Rule is the fourth object, so a broken kind
    // there is reported as object 4, and the CSV rows follow the order Sum, Label, Purpose, QR.
    Band master = band(BandKind::MasterData, u"Order"_s, 80_mm,
                       {sum, label, purpose, rule, check, picture, qr, hidden});
    master.dataSet = u"Rows"_s;
    // Two rows in orders() therefore give exactly two pages, which the tests index as pages[0] and
    // pages[1].
    master.newPagePerRow = true;
    p.bands.push_back(master);
    t.pages.push_back(p);
    return t;
}

MemoryDataSet orders()
{
    // The first purpose holds characters special to HTML (<, >, &, quotes) and to CSV (the
    // semicolon and quotes). The last column ticks the check box on page 1 with "1" and leaves it
    // clear on page 2 with "0".
    return MemoryDataSet(u"Rows"_s, {u"Sum"_s, u"Purpose"_s, u"Budget"_s},
                         {{u"1234-56"_s, u"Оплата по счету <№ 5> & \"аванс\"; НДС"_s, u"1"_s},
                          {u"1770="_s, u"За январь"_s, u"0"_s}});
}

LaidReport laidOrders()
{
    // The layout gets only the address of this local data set, so run() has to finish all pages
    // before the function returns.
    MemoryDataSet ds = orders();
    return ReportLayout(orderTemplate(), {&ds}).run();
}

// Returns the first item with that name, as a reference into the page, so the page must outlive
// it. A missing name throws, which fails the test at once instead of comparing with something
// else.
const DrawItem& item(const LaidPage& page, const QString& name)
{
    for (const DrawItem& d : page.items)
        if (d.objectName == name)
            return d;
    throw std::runtime_error("no such item");
}

} // namespace

TEST(PreparedReport, SavedPagesOpenAsTheyWereSaved)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"orders.kpr"_s);
    const LaidReport laid = laidOrders();
    PreparedReportFile::save(laid, file);
    const LaidReport loaded = PreparedReportFile::load(file);
    // Saving again what was loaded must give the same bytes. A field left out by both saving and
    // loading would still pass here, so the checks below also compare single values with the
    // layout that was saved.
    EXPECT_EQ(PreparedReportFile::serialize(loaded), readFile(file)) << "nothing lost or changed on the way";
    ASSERT_EQ(loaded.pages.size(), 2u);
    EXPECT_EQ(loaded.title, u"Платежка"_s);
    const DrawItem& purpose = item(loaded.pages[0], u"Purpose"_s);
    EXPECT_EQ(purpose.text(), u"Оплата по счету <№ 5> & \"аванс\"; НДС"_s);
    EXPECT_EQ(purpose.textRectMm, item(laid.pages[0], u"Purpose"_s).textRectMm);
    EXPECT_TRUE(item(loaded.pages[0], u"Budget"_s).checked);
    EXPECT_FALSE(item(loaded.pages[1], u"Budget"_s).checked);
    // The grid of modules itself is compared, so the barcode has to come through the file module
    // for module.
    EXPECT_EQ(item(loaded.pages[0], u"QR"_s).barcode.dark, item(laid.pages[0], u"QR"_s).barcode.dark);
    // Drawn from the file, a page is the same picture as drawn from the layout.
    EXPECT_EQ(renderPage(loaded.pages[1], 100), renderPage(laid.pages[1], 100));
}

// One damaged file for the parameterized test below: its content and a fragment that the error
// message must contain.
struct BrokenReport
{
    // Also becomes the test's name once spaces are replaced, so it must be unique in the list and
    // hold only letters, digits and spaces.
    const char* what;
    QByteArray bytes;
    QString message;
};

class PreparedReportErrors : public ::testing::TestWithParam<BrokenReport>
{
};

// Called while googletest builds the parameter list, before the first test body runs, so layout
// already has to work at that point.
QByteArray validReport()
{
    return PreparedReportFile::serialize(laidOrders());
}

// The valid report with the first match of `pattern` replaced.
QByteArray validReportWith(const char* pattern, const char* replacement)
{
    // The pattern has to match, because the replacement uses the captured position and a failed
    // match has none. Matching is done on decoded text so that offsets count characters, not UTF-8
    // bytes.
    QString text = QString::fromUtf8(validReport());
    const QRegularExpressionMatch m = QRegularExpression(QString::fromLatin1(pattern)).match(text);
    // Replacing by position puts the new text in literally and leaves later matches alone: one bad
    // number in an otherwise valid report.
    text.replace(m.capturedStart(), m.capturedLength(), QString::fromLatin1(replacement));
    return text.toUtf8();
}

TEST_P(PreparedReportErrors, NameTheFileAndWhatIsWrong)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"orders.kpr"_s);
    writeFile(path, GetParam().bytes);
    try {
        // Only PreparedReportError is caught. An exception of another type escapes and fails the
        // test, so a damaged file must always end in this one error class.
        PreparedReportFile::load(path);
        FAIL() << GetParam().what << " opened";
    } catch (const PreparedReportError& e) {
        // The start is checked exactly, with the full path. The reason is checked only as a
        // fragment, so its wording around the fragment may change.
        EXPECT_TRUE(e.message().startsWith(u"Подготовленный отчет «%1» не открыт: "_s.arg(path)))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(GetParam().message)) << e.message().toStdString();
    }
}

// The replaced strings have no space after the colon and must match what serialize() writes. If
// one stopped matching, the file would stay valid and the test would fail with "opened". The
// binary case passes its length, 9 characters + 2 zero bytes + 1 byte = 12, because a plain C
// string would end at the first zero.
INSTANTIATE_TEST_SUITE_P(
    PreparedReport, PreparedReportErrors,
    ::testing::Values(
        BrokenReport{"empty", "", u"файл пуст"_s},
        BrokenReport{"binary", QByteArray("%PDF-1.4\n\0\0\xff", 12), u"это двоичный файл"_s},
        BrokenReport{"truncated", validReport().left(validReport().size() / 2), u"файл обрезан"_s},
        BrokenReport{"a template", "{\"format\": \"kestrel-report\", \"version\": 1, \"pages\": []}",
                     u"это не подготовленный отчет"_s},
        BrokenReport{"newer version", QByteArray(validReport()).replace("\"version\":1", "\"version\":2"),
                     u"версия формата 2 не поддерживается"_s},
        BrokenReport{"broken item",
                     QByteArray(validReport()).replace("\"kind\":\"line\"", "\"kind\":\"chart\""),
                     u"страница 1, объект 4: свойство «kind» = «chart» не из допустимых"_s},
        // Numbers that were cast to whole hundredths of a millimetre out of range.
        BrokenReport{"a stroke 1e117 wide", validReportWith("\"width\":\\d+", "\"width\":1e117"),
                     u"свойство «width» = 1e+117 вне допустимых пределов"_s},
        BrokenReport{"a stroke of a fraction of a hundredth",
                     validReportWith("\"width\":\\d+", "\"width\":1.5"),
                     u"свойство «width» = 1.5 вне допустимых пределов"_s},
        BrokenReport{"a rectangle far off the sheet",
                     validReportWith("\"rect\":\\[[-0-9.e]+", "\"rect\":[-1e300"),
                     u"в свойстве «rect» число -1e+300 мм вне допустимых пределов"_s}),
    [](const auto& param) {
        // googletest accepts only letters, digits and underscores in a parameter name, so "broken
        // item" becomes "broken_item".
        QString name = QString::fromLatin1(param.param.what);
        name.replace(u' ', u'_');
        return name.toStdString();
    });

TEST(PreparedReport, MissingFileIsNamed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"none.kpr"_s);
    try {
        PreparedReportFile::load(path);
        ADD_FAILURE() << "a missing file opened";
    } catch (const PreparedReportError& e) {
        // Compared as a whole: with no file to read there is no detail to add after the reason.
        EXPECT_EQ(e.message(), u"Подготовленный отчет «%1» не открыт: файл не найден."_s.arg(path));
    }
}

TEST(HtmlExport, EveryLineOfTextAndEveryRuleStandsWhereThePageHasIt)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"orders.html"_s);
    const LaidReport laid = laidOrders();
    writeHtml(laid, file);
    const QString html = QString::fromUtf8(readFile(file));

    // One such block is expected for each row of orders(): an upright A4 sheet with its size
    // written to two decimals.
    static const QRegularExpression page(u"<div class=\"page\" style=\"width:210.00mm;height:297.00mm\">"_s);
    EXPECT_EQ(html.count(page), 2);
    // Text blocks: position and size in mm, the text escaped.
    static const QRegularExpression text(
        u"<div class=\"t\" style=\"left:([0-9.]+)mm;top:([0-9.]+)mm;width:([0-9.]+)mm;[^\"]*text-align:(\\w+);[^\"]*\">([^<]*)</div>"_s);
    // Holds left, top, alignment and the text still escaped; the width is matched but not kept.
    // The text group stops at "<", so a purpose written without escaping would not be matched as a
    // block and the search for it would fail.
    std::vector<std::tuple<double, double, QString, QString>> blocks;
    for (auto m = text.globalMatch(html); m.hasNext();) {
        const auto g = m.next();
        blocks.emplace_back(g.captured(1).toDouble(), g.captured(2).toDouble(), g.captured(4), g.captured(5));
    }
    // Gives a pointer into blocks, or null if no block has exactly this text. The list must not
    // grow while such a pointer is in use.
    auto find = [&](const QString& s) -> const std::tuple<double, double, QString, QString>* {
        for (const auto& b : blocks)
            if (std::get<3>(b) == s)
                return &b;
        return nullptr;
    };
    // The search uses the escaped form because the regular expression copies the text as it stands
    // in the markup. The assertion must stop the test on null, since the pointer is dereferenced
    // next.
    const auto* purpose = find(u"Оплата по счету &lt;№ 5&gt; &amp; &quot;аванс&quot;; НДС"_s);
    ASSERT_TRUE(purpose) << html.toStdString();
    const QRectF laidPurpose = item(laid.pages[0], u"Purpose"_s).textRectMm;
    // The tolerance covers rounding: the file has two decimals, while the laid rectangle keeps its
    // full precision.
    EXPECT_NEAR(std::get<0>(*purpose), laidPurpose.left(), 0.01);
    EXPECT_NEAR(std::get<1>(*purpose), laidPurpose.top(), 0.01);
    // This amount occurs only in the second row, so finding it also shows that the second page's
    // text was written.
    const auto* sum = find(u"1770="_s);
    ASSERT_TRUE(sum);
    EXPECT_EQ(std::get<2>(*sum), u"right"_s);
    EXPECT_FALSE(find(u"не печатается"_s)) << "a hidden object";
    // The rule: 20 mm below the band's top (10 mm margin) across 180 mm from the 20 mm margin.
    EXPECT_TRUE(html.contains(u"<line x1=\"20.00\" y1=\"30.00\" x2=\"200.00\" y2=\"30.00\""_s));
    EXPECT_TRUE(html.contains(u"src=\"data:image/png;base64,"_s)) << "the picture is inside the file";
    EXPECT_TRUE(html.contains(u"<path fill=\"#000000\""_s)) << "the QR code's modules";
    EXPECT_TRUE(html.startsWith(u"<!DOCTYPE html>\n<html lang=\"ru\">"_s));
}

// A CSV record split as a spreadsheet splits it: ";" between fields, "" for a quote in quotes.
QStringList csvRecord(const QString& line)
{
    QStringList out;
    QString field;
    bool quoted = false;
    // Quotes switch the quoted state, and a semicolon splits only outside them. For example, the
    // line "a;""b""" opens a field, keeps the semicolon, turns each doubled quote into one and
    // closes at the last, giving the single field a;"b".
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // The doubled quote is tested first; otherwise its first half would be taken for the
        // closing quote. The bound check covers a closing quote that ends the line.
        if (quoted && c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
            field += u'"';
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (c == u';' && !quoted) {
            out << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field has no separator after it and is added here. An empty line therefore gives
    // one empty field, and a trailing semicolon gives an empty last one.
    return out << field;
}

TEST(CsvExport, OneRowPerTextWithPageAndPlaceInMillimetres)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"orders.csv"_s);
    writeCsv(laidOrders(), file);
    const QByteArray bytes = readFile(file);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "a spreadsheet reads it as UTF-8";
    // The three bytes of the mark are dropped before decoding, and the empty piece after the last
    // line end is skipped. Splitting the whole file at line ends works because no field of this
    // report contains one.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + 2 * 4) << "header, then Sum, Label, Purpose and the QR code of each page";
    EXPECT_EQ(csvRecord(lines[0]), (QStringList{u"Страница"_s, u"Объект"_s, u"Вид"_s, u"X, мм"_s, u"Y, мм"_s,
                                                u"Ширина, мм"_s, u"Высота, мм"_s, u"Текст"_s}));
    // x is the 20 mm margin + 100 mm and y is the 10 mm margin + 10 mm. Numbers have a decimal
    // comma, which does not clash with the semicolon between fields.
    EXPECT_EQ(csvRecord(lines[1]), (QStringList{u"1"_s, u"Sum"_s, u"text"_s, u"120,00"_s, u"20,00"_s,
                                                u"60,00"_s, u"5,00"_s, u"1234-56"_s}));
    EXPECT_EQ(csvRecord(lines[3]).value(7), u"Оплата по счету <№ 5> & \"аванс\"; НДС"_s);
    // A barcode's row carries the data it encodes, here the amount. Its place is 20 + 20 = 40 mm
    // across and 10 + 40 = 50 mm down.
    EXPECT_EQ(csvRecord(lines[4]), (QStringList{u"1"_s, u"QR"_s, u"barcode"_s, u"40,00"_s, u"50,00"_s,
                                                u"29,00"_s, u"29,00"_s, u"1234-56"_s}));
    EXPECT_EQ(csvRecord(lines[7]).mid(0, 2), (QStringList{u"2"_s, u"Purpose"_s}));
}

TEST(TextExport, PageTextInReadingOrder)
{
    const QString text = textOf(laidOrders());
    // A form feed stands between pages, so two pages give one separator and two parts.
    const QStringList pages = text.split(u'\f');
    ASSERT_EQ(pages.size(), 2);
    const QStringList first = pages[0].split(u'\n', Qt::SkipEmptyParts);
    // Amount and label lie at the same height and share one row; the purpose is the other. Unlike
    // in the CSV, the QR code's data adds no text here.
    ASSERT_EQ(first.size(), 2) << text.toStdString();
    // The label comes first on its row although the template lists the amount before it; the
    // amount starts near its column on the page (100 mm from the margin, right-aligned in 60 mm).
    EXPECT_TRUE(first[0].startsWith(u"Сумма "_s)) << first[0].toStdString();
    EXPECT_TRUE(first[0].endsWith(u" 1234-56"_s));
    EXPECT_GE(first[0].indexOf(u"1234-56"_s), 50);
    EXPECT_EQ(first[1], u"Оплата по счету <№ 5> & \"аванс\"; НДС"_s);
    EXPECT_FALSE(text.contains(u"не печатается"_s));

    QTemporaryDir dir;
    writeText(laidOrders(), dir.filePath(u"orders.txt"_s));
    EXPECT_EQ(QString::fromUtf8(readFile(dir.filePath(u"orders.txt"_s))), text);
}

TEST(Exports, FailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    // The directory "missing" does not exist, and a writer is expected to report that, not create
    // it.
    EXPECT_THROW(writeHtml(laidOrders(), dir.filePath(u"missing/x.html"_s)), ExportError);
    try {
        writeCsv(laidOrders(), dir.filePath(u"missing/x.csv"_s));
        ADD_FAILURE();
    } catch (const ExportError& e) {
        EXPECT_TRUE(
            e.message().startsWith(u"Файл CSV «%1» не записан: "_s.arg(dir.filePath(u"missing/x.csv"_s))));
    }
}

// A disk that fills at any point of a write: every writer leaves the old file as it was and says
// which file and why; nothing of the new one is left beside it.
TEST(Exports, AWriteThatFailsPartWayLeavesTheOldFileAndNamesTheCause)
{
    QTemporaryDir dir;
    const LaidReport laid = laidOrders();
    const struct
    {
        // The name under which the test looks for the result. The PNG writer gets a folder and a
        // base name instead and numbers its files by page, so its entry watches the first page's
        // file.
        const char* file;
        QString message; // %1 the file, %2 the cause
        // The functions refer to laid and dir by reference, so they may be called only while this
        // test's locals exist.
        std::function<void(const QString&)> write;
    } writers[] = {
        {"x.pdf", u"Файл PDF «%1» не записан: %2."_s, [&](const QString& f) { writePdf(laid, f); }},
        {"x.html", u"Файл HTML «%1» не записан: %2."_s, [&](const QString& f) { writeHtml(laid, f); }},
        {"x.csv", u"Файл CSV «%1» не записан: %2."_s, [&](const QString& f) { writeCsv(laid, f); }},
        {"x.txt", u"Текстовый файл «%1» не записан: %2."_s, [&](const QString& f) { writeText(laid, f); }},
        {"Plat-001.png", u"Файл «%1» не записан: %2."_s,
         [&](const QString&) { writePng(laid, dir.path(), u"Plat"_s, 96); }},
        {"x.kpr", u"Подготовленный отчет «%1» не записан: %2."_s,
         [&](const QString& f) { PreparedReportFile::save(laid, f); }},
        {"x.frf", u"Шаблон печатной формы «%1» не записан: %2."_s,
         [&](const QString& f) { TemplateFile::save(orderTemplate(), f); }},
    };
    // System error codes paired with the text the user must see; each writer has to turn the same
    // code into the same words.
    const struct
    {
        int error;
        QString cause;
    } causes[] = {{ENOSPC, u"на диске нет свободного места"_s}, {EIO, u"ошибка ввода-вывода"_s}};
    for (const auto& w : writers) {
        SCOPED_TRACE(w.file);
        const QString path = dir.filePath(QString::fromLatin1(w.file));
        // The first write goes through and leaves the old file that the failed writes must not
        // touch. Its size then sets the points at which they are cut off.
        w.write(path);
        const qint64 size = QFileInfo(path).size();
        ASSERT_GT(size, 1);
        // Each limit is below the full size, so the write cannot complete: nothing fits, one byte
        // fits, half fits, or just the last byte is missing. With two causes and seven writers
        // that makes 4 × 2 × 7 = 56 failed writes.
        for (const qint64 limit : {qint64(0), qint64(1), size / 2, size - 1})
            for (const auto& c : causes) {
                SCOPED_TRACE(limit);
                // Both placeholders are filled in one arg() call, so a percent sign in the
                // temporary path cannot be taken for the second placeholder.
                EXPECT_EQ(failedWrite(
                              path, limit, [&] { w.write(path); }, c.error),
                          w.message.arg(path, c.cause));
            }
    }
    // The PNG writer makes a second file for page 2 that no entry of the table names, so it is
    // added by hand.
    QStringList written{u"Plat-002.png"_s};
    for (const auto& w : writers)
        written << QString::fromLatin1(w.file);
    // The directory listing comes sorted by name, so the expected names need the same order to
    // compare equal.
    written.sort();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), written) << "no part of a file left";
}

// ---------------------------------------------------------------- barcodes

TEST(Barcode, SymbolsHaveTheirStandardSizes)
{
    // A version 1 symbol has 4 × 1 + 17 = 21 modules a side. The quiet zone is reported apart and
    // is not part of the rows and columns.
    const BarcodeMatrix qr = encodeBarcode(Symbology::Qr, u"ST00012|Name=x"_s);
    EXPECT_EQ(qr.rows, 21) << "version 1";
    EXPECT_EQ(qr.columns, 21);
    EXPECT_EQ(qr.quietZone, 4);
    // The three finder patterns: a dark 7 × 7 ring in three corners, light beside it.
    for (auto [r0, c0] : {std::pair{0, 0}, {0, 14}, {14, 0}}) {
        // Walks the four sides of the ring at once: top, bottom, left and right. The far corners
        // start at 14 because 21 - 7 = 14.
        for (int i = 0; i < 7; ++i) {
            EXPECT_TRUE(qr.isDark(r0, c0 + i) && qr.isDark(r0 + 6, c0 + i) && qr.isDark(r0 + i, c0) &&
                        qr.isDark(r0 + i, c0 + 6));
        }
        // One step in from the corner lies the light ring, and three steps in lies the centre of
        // the dark core.
        EXPECT_FALSE(qr.isDark(r0 + 1, c0 + 1));
        EXPECT_TRUE(qr.isDark(r0 + 3, c0 + 3));
    }
    // A finder pattern there would make all three of these modules dark, so one light module is
    // enough to rule it out.
    EXPECT_FALSE(qr.isDark(14, 14) && qr.isDark(20, 20) && qr.isDark(14, 20)) << "no finder bottom right";
    // A long Cyrillic payload needs a larger version: 4k + 17 modules.
    const BarcodeMatrix longer = encodeBarcode(Symbology::Qr, QString(200, u'Ж'));
    EXPECT_GT(longer.rows, 21);
    EXPECT_EQ(longer.rows, longer.columns);
    EXPECT_EQ((longer.rows - 17) % 4, 0);

    // Twelve digits go in and the check digit is the thirteenth. The width is 3 + 42 + 5 + 42 + 3
    // = 95 modules: guards, left half, centre, right half, guard.
    EXPECT_EQ(encodeBarcode(Symbology::Ean13, u"590123412345"_s).columns, 95);
    const BarcodeMatrix code128 = encodeBarcode(Symbology::Code128, u"0401060"_s);
    // A linear code has a single row of modules; the height of the bars is not part of the matrix.
    EXPECT_EQ(code128.rows, 1);
    EXPECT_GT(code128.columns, 50);
    // No data is not an error and gives an empty matrix, while data that the symbology cannot hold
    // throws.
    EXPECT_TRUE(encodeBarcode(Symbology::Qr, QString()).empty());
    EXPECT_THROW(encodeBarcode(Symbology::Ean13, u"abc"_s), BarcodeError);
}

TEST(Barcode, DrawnAsSquareModulesInsideItsQuietZone)
{
    ReportTemplate t;
    ReportPage p = a4Page();
    // Without margins, and with the band at the top of the sheet, an object's coordinates are also
    // its place on the page, which keeps the sampling below simple.
    p.margins = {0_mm, 0_mm, 0_mm, 0_mm};
    // 29 mm for 21 modules and 4 on each side: 1 mm a module.
    ReportObject qr = object(ObjectKind::Barcode, u"QR"_s, 10_mm, 10_mm, 29_mm, 29_mm);
    qr.text = u"[Rows.Data]"_s;
    // Takes the same field as the QR code. Its letters cannot be encoded as EAN-13, so one row of
    // data gives one good and one failing barcode.
    ReportObject bad = object(ObjectKind::Barcode, u"Ean"_s, 50_mm, 10_mm, 40_mm, 20_mm);
    bad.symbology = Symbology::Ean13;
    bad.text = u"[Rows.Data]"_s;
    Band b = band(BandKind::MasterData, u"Row"_s, 50_mm, {qr, bad});
    b.dataSet = u"Rows"_s;
    p.bands.push_back(b);
    t.pages.push_back(p);
    MemoryDataSet ds(u"Rows"_s, {u"Data"_s}, {{u"ST00012|Name=x"_s}});
    const LaidReport laid = ReportLayout(t, {&ds}).run();
    // A barcode that cannot be built does not stop the layout: the page is still made and the
    // failure becomes one warning.
    ASSERT_EQ(laid.warnings.size(), 1);
    EXPECT_TRUE(laid.warnings[0].startsWith(u"Страница 1: объект «Ean»: штрихкод не построен: "_s))
        << laid.warnings[0].toStdString();
    const BarcodeMatrix& m = item(laid.pages[0], u"QR"_s).barcode;
    ASSERT_EQ(m.rows, 21);

    const int dpi = 254; // 10 pixels a millimetre, so a module is 10 pixels
    const QImage page = renderPage(laid.pages[0], dpi);
    auto dark = [&](double xMm, double yMm) { return qGray(page.pixel(int(xMm * 10), int(yMm * 10))) < 128; };
    // Samples the centre of each module: 10 mm to the object, 4 mm of quiet zone, then half a
    // module. Module 0 is read at 14.5 mm, pixel 145. Columns run along x and rows along y, so
    // swapping them would show up as wrong modules.
    int wrong = 0;
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.columns; ++c)
            wrong += dark(10 + 4 + c + 0.5, 10 + 4 + r + 0.5) != m.isDark(r, c);
    EXPECT_EQ(wrong, 0) << "every module where it belongs";
    int inQuietZone = 0;
    // The object spans 10 to 39 mm and its modules 14 to 35 mm. Lines at 12 and 37 mm run along
    // the middle of the four quiet strips.
    for (double x = 10.2; x < 39; x += 0.5)
        inQuietZone += dark(x, 12) + dark(x, 37) + dark(12, x) + dark(37, x);
    EXPECT_EQ(inQuietZone, 0);
    int inEan = 0;
    // Crosses the whole width of the failed barcode at half its height, where bars would be cut if
    // they had been drawn.
    for (double x = 50.5; x < 90; x += 1)
        inEan += dark(x, 20);
    EXPECT_EQ(inEan, 0) << "data that a symbology cannot take draws nothing";
}
