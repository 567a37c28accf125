/*
 * Runs the Excel export on a query of payment orders and on a table of enterprises, then checks
 * what it leaves on disk. The fixture's SetUp fills PLAT and opens a filtered, sorted query; the
 * tests hand a data set to a TscExcelExport and look at the return value, the row count, the
 * progress reports and the target folder. Where Python has openpyxl, a script in a separate
 * process also prints the sheet as JSON, which readWorkbook parses and cellText flattens to one
 * comparable string per cell. File names and cancels are answered through the prompter inherited
 * from DirectoriesFixture.
 */
#include "DirectoriesFixture.h"
#include "FailingDevice.h"
#include "data/Error.h"
#include "directories/TscExcelExport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace kestrel;
using kestrel::test::DirectoriesFixture;
using namespace Qt::StringLiterals;

namespace {

// Every cell of the first worksheet as [type, value, number format], and the sheet's name first.
const char ReadBack[] = R"(
import json, sys, datetime, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
def cell(c):
    v = c.value
    if v is None: return ["empty", None, c.number_format]
    if isinstance(v, bool): return ["bool", v, c.number_format]
    if isinstance(v, (int, float)): return ["number", v, c.number_format]
    if isinstance(v, datetime.datetime): return ["date", v.date().isoformat(), c.number_format]
    return ["text", v, c.number_format]
print(json.dumps({"names": book.sheetnames, "rows": [[cell(c) for c in r] for r in sheet.iter_rows()]}))
)";

// A missing interpreter, a run of over 20 seconds, a crash and a failed import all give false, so
// the caller can skip the read-back instead of failing.
bool openpyxlAvailable()
{
    // A static local is initialised once, so Python is started for the first call and later calls
    // reuse the answer.
    static const bool available = [] {
        QProcess p;
        p.start(u"/usr/bin/python3"_s, {u"-c"_s, u"import openpyxl"_s});
        return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }();
    return available;
}

// The checks are EXPECT because ASSERT needs a function returning void. A run that printed nothing
// therefore still returns, with an empty object, and the caller's comparisons fail as well.
QJsonObject readWorkbook(const QString& path)
{
    QProcess p;
    // With -c, the argument after the script text reaches it as sys.argv[1]. No shell is involved,
    // so the path needs no quoting.
    p.start(u"/usr/bin/python3"_s, {u"-c"_s, QString::fromUtf8(ReadBack), path});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Gives "type:value", with "@format" added unless the format is General: ["number", 1234.5,
// "#,##0.00"] becomes number:1234.5@#,##0.00. An empty cell becomes "empty:", as a JSON null
// converts to an empty string.
QString cellText(const QJsonValue& cell)
{
    const QJsonArray c = cell.toArray();
    const QJsonValue v = c.at(1);
    // Fifteen significant digits print 0.1 as 0.1; seventeen would bring out the binary remainder.
    // Numbers and bools need their own branches because QJsonValue::toString() gives an empty
    // string for both.
    QString value = v.isDouble() ? QString::number(v.toDouble(), 'g', 15)
                    : v.isBool() ? (v.toBool() ? u"true"_s : u"false"_s)
                                 : v.toString();
    return c.at(0).toString() + u':' + value +
           (c.at(2).toString() == u"General"_s ? QString() : u'@' + c.at(2).toString());
}

// Offers the tests an open query over four orders: an ordinary one, one the filter drops, one with
// an early date and quotes in the name, and one without number, date or name.
class ExportTest : public DirectoriesFixture
{
protected:
    void SetUp() override
    {
        DirectoriesFixture::SetUp();
        const struct
        {
            // Variants, so that a default QVariant can stand for a missing value; in the sheet it
            // comes back as an empty cell.
            QVariant no, date, total, name, nds;
        } orders[] = {
            {1, QDate(2024, 3, 5), 1234.5, u"Восток"_s, 20.0},
            {2, QDate(2024, 3, 6), 99999.0, u"Скрыт"_s, 10.0}, // filtered out below
            {3, QDate(1899, 12, 1), 0.1, u"Альфа \"А\""_s, QVariant()},
            {QVariant(), QVariant(), 50000.25, QString(), 18.5},
        };
        for (const auto& o : orders)
            addRow(u"PLAT.DB"_s, {{u"No"_s, o.no},
                                  {u"Date"_s, o.date},
                                  {u"Total"_s, o.total},
                                  {u"SrcShortName"_s, o.name},
                                  {u"NDS"_s, o.nds}});
        // By falling Total the sheet must show 50000.25, 1234.5 and 0.1; the 99999.0 that would
        // lead them is the row the filter removes.
        q.setSql(u"SELECT ID, No, Date, Total, SrcShortName, NDS FROM PLAT ORDER BY Total DESC"_s);
        // The order without a number stays in, since its asInteger() is not 2.
        q.setFilter([](data::DataSet& ds) { return ds.fieldByName(u"No"_s).asInteger() != 2; });
        q.open();
        // A hidden field must not reach the sheet, so the expected header has five columns and no
        // ID. The label set next must replace the field name in it.
        q.fieldByName(u"ID"_s).setVisible(false);
        q.fieldByName(u"SrcShortName"_s).setDisplayLabel(u"Плательщик"_s);
    }

    data::Query q;
};

TEST_F(ExportTest, WritesTheVisibleRowsAsFilteredAndSortedWithTypedCells)
{
    // Stands on the second of the three rows, the one with 1234.5, so that reading Total after the
    // export shows whether the cursor came back.
    q.first();
    q.next(); // the export keeps the current row
    const QString path = tempPath(u"orders.xlsx"_s);
    TscExcelExport exporter;
    exporter.setDataSet(&q);
    exporter.setWorksheetName(u"Платежки"_s);
    exporter.saveToFile(path);
    EXPECT_EQ(exporter.rowsWritten(), 3);
    EXPECT_EQ(q.fieldByName(u"Total"_s).asFloat(), 1234.5);
    ASSERT_TRUE(QFile::exists(path));

    // The checks above need no Python and have already run here; a skip loses the comparison of
    // the cells alone.
    if (!openpyxlAvailable())
        GTEST_SKIP() << "/usr/bin/python3 cannot import openpyxl: the file is not read back";
    const QJsonObject book = readWorkbook(path);
    EXPECT_EQ(book.value(u"names"_s).toArray().at(0).toString(), u"Платежки"_s);
    // One string per row lets a single comparison cover the whole sheet, so a missing or extra row
    // fails it too.
    QStringList lines;
    for (const QJsonValue& row : book.value(u"rows"_s).toArray()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cellText(cell);
        lines << cells.join(u" | "_s);
    }
    // The header comes first, then the rows in query order. Totals and true dates carry a number
    // format, while numbers and rates stay General and show no "@" part.
    const QStringList expected = {
        u"text:Номер | text:Дата | text:Сумма | text:Плательщик | text:NDS"_s,
        u"empty: | empty: | number:50000.25@#,##0.00 | empty: | number:18.5"_s,
        u"number:1 | date:2024-03-05@dd.mm.yyyy | number:1234.5@#,##0.00 | text:Восток | number:20"_s,
        // A date the spreadsheet cannot hold stays readable as text.
        u"number:3 | text:01.12.1899 | number:0.1@#,##0.00 | text:Альфа \"А\" | empty:"_s,
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(ExportTest, TheUserPicksTheFileAndMayCancel)
{
    TscExcelExport exporter;
    exporter.setDataSet(&q);
    // An empty name is the answer of a user who cancels the file window: the export returns false
    // after asking once.
    prompter.answerFile(QString());
    EXPECT_FALSE(exporter.ExportDataset(nullptr));
    EXPECT_EQ(prompter.prompts, QStringList{u"Экспорт в Excel"_s});

    // Given without an extension, so the export has to add it: list becomes list.xlsx.
    prompter.answerFile(tempPath(u"list"_s));
    EXPECT_TRUE(exporter.ExportDataset(nullptr));
    EXPECT_TRUE(QFile::exists(tempPath(u"list.xlsx"_s)));
    // A file made by way of a temporary one is often readable by its owner alone, hence the look
    // at the group's bit.
    EXPECT_TRUE(QFile::permissions(tempPath(u"list.xlsx"_s)) & QFileDevice::ReadGroup)
        << "not the owner's alone";
}

TEST_F(ExportTest, FailuresAreErrorsWithTheirReason)
{
    // One exporter goes through three causes in turn: no data set, a sheet name with a slash,
    // which Excel forbids, and a missing folder. The name is made valid again before the last, so
    // that only the folder can be at fault.
    TscExcelExport exporter;
    EXPECT_THROW(exporter.saveToFile(tempPath(u"none.xlsx"_s)), Error); // no data set
    exporter.setDataSet(&q);
    exporter.setWorksheetName(u"a/b"_s);
    EXPECT_THROW(exporter.saveToFile(tempPath(u"bad-name.xlsx"_s)), Error);
    exporter.setWorksheetName(u"Лист"_s);
    try {
        exporter.saveToFile(tempPath(u"no-such-folder/x.xlsx"_s));
        ADD_FAILURE() << "no error for a file that cannot be written";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(u"no-such-folder/x.xlsx"_s)) << e.what();
    }
    EXPECT_EQ(QDir(tempPath({})).entryList(QDir::Files), QStringList()) << "nothing left behind";
}

// 1,200 enterprises: progress is reported every 500 rows and once packed; a cancel at any report
// leaves the file that was there untouched and no part of a new one.
TEST_F(ExportTest, ALongExportShowsItsProgressAndMayBeCancelledLeavingNoFile)
{
    data::Query fill;
    // A single statement makes all the rows: n counts from 1 to 1200 and names them E1 to E1200.
    fill.setSql(u"INSERT INTO Enterprise (ShortName, IsSrc) WITH RECURSIVE n(i) AS "
                "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) SELECT 'E' || i, 1 FROM n"_s);
    fill.execSql();
    data::Table clients(u"Enterprise.DB"_s);
    clients.open();
    const QString path = tempPath(u"clients.xlsx"_s);
    // Puts back the file that is to be overwritten. The ReadOther bit is added so that the end of
    // the test can see whether the new workbook takes over the old permissions.
    const auto writeOld = [&] {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.setPermissions(old.permissions() | QFileDevice::ReadOther);
    };
    // A file that cannot be opened reads as empty, which matches neither "old" nor "PK".
    const auto contents = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto files = [&] { return QDir(tempPath({})).entryList(QDir::Files); };
    TscExcelExport exporter;
    exporter.setDataSet(&clients);

    QList<int> reports;
    for (const int cancelAt : {1, 2, 3}) {
        SCOPED_TRACE(cancelAt);
        writeOld();
        reports.clear();
        prompter.onProgress = [&](int done, int maximum) {
            // The scale is the 1,200 rows plus 120 for the packing, which takes the count from
            // 1200 to 1320.
            EXPECT_EQ(maximum, 1200 + 120);
            reports << done;
            // False cancels. With cancelAt 2 the first report gives 1 < 2 and goes on, the second
            // gives 2 < 2 and stops, so exactly two reports arrive.
            return reports.size() < cancelAt;
        };
        EXPECT_FALSE(exporter.saveToFile(path));
        EXPECT_EQ(reports.size(), cancelAt);
        EXPECT_EQ(contents(), QByteArray("old"));
        EXPECT_EQ(files(), QStringList{u"clients.xlsx"_s});
    }
    // Holds the reports of the last round, as each round clears the list: the third report comes
    // when every row is written but nothing is packed yet.
    EXPECT_EQ(reports, (QList<int>{500, 1000, 1200}));

    reports.clear();
    prompter.onProgress = [&](int done, int) {
        reports << done;
        return true;
    };
    EXPECT_TRUE(exporter.saveToFile(path));
    EXPECT_EQ(reports, (QList<int>{500, 1000, 1200, 1320}));
    EXPECT_EQ(exporter.rowsWritten(), 1200);
    // An xlsx workbook is a zip archive, and its first bytes are PK.
    EXPECT_TRUE(contents().startsWith("PK")) << "the new workbook in place of the old file";
    EXPECT_TRUE(QFile::permissions(path) & QFileDevice::ReadOther) << "readable as the old one was";
    EXPECT_EQ(files(), QStringList{u"clients.xlsx"_s});
    EXPECT_EQ(prompter.progressTexts.value(0), u"Экспорт в Excel: clients.xlsx"_s);
}

// The workbook is packed in a temporary folder and then written in place of the chosen file: a disk
// that fills on the way leaves the old file whole.
TEST_F(ExportTest, AnExportThatFailsPartWayKeepsTheOldFileAndNamesTheCause)
{
    const QString path = tempPath(u"orders.xlsx"_s);
    TscExcelExport exporter;
    exporter.setDataSet(&q);
    ASSERT_TRUE(exporter.saveToFile(path));
    // The good export gives the size from which the limits are taken: a disk full at once, half
    // way, and one byte short. The last relies on a repeated export being no smaller than the
    // first.
    const qint64 size = QFileInfo(path).size();
    for (const qint64 limit : {qint64(0), size / 2, size - 1}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(test::failedWrite(path, limit, [&] { exporter.saveToFile(path); }),
                  u"Не удается сохранить файл \"%1\": на диске нет свободного места"_s.arg(path));
    }
    EXPECT_EQ(QDir(tempPath({})).entryList(QDir::Files), QStringList{u"orders.xlsx"_s});
}

} // namespace
