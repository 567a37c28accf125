/*
 * Writes the visible fields of a data set to an xlsx workbook, one row per record under a bold
 * header. ExportDataset asks for the name and hands it to saveToFile, which builds the workbook in
 * a temporary file through Workbook, then copies the finished bytes into an AtomicFile and commits
 * it. All library calls go through the function table of xlsx(), filled on first use. Failures are
 * thrown as Error, while a cancel returns false.
 */
#include "directories/TscExcelExport.h"

#include "controls/Prompter.h"
#include "controls/QuietCursor.h"
#include "data/AtomicFile.h"
#include "data/DataSet.h"
#include "data/Error.h"
#include "data/Field.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QTemporaryFile>
#include <xlsxwriter.h>

namespace kestrel {

using namespace Qt::StringLiterals;

namespace {

// A spreadsheet cell holds at most this many characters.
constexpr qsizetype MaxCellText = 32767;
// Rows written between two progress reports.
constexpr int ProgressStep = 500;

// libxlsxwriter is loaded when the first export starts, not with the program: with the cryptography
// library it brings, linking it took about 6 ms of every start-up.
struct XlsxWriter
{
// The one list of library functions used here: it is expanded once into members and once into
// symbol lookups, so a new function is added only in this place, under its exact exported name.
#define KESTREL_XLSX_FUNCTIONS(X)                                                                            \
    X(workbook_new)                                                                                          \
    X(lxw_workbook_free)                                                                                     \
    X(workbook_validate_sheet_name)                                                                          \
    X(lxw_strerror)                                                                                          \
    X(workbook_add_worksheet)                                                                                \
    X(workbook_add_format)                                                                                   \
    X(format_set_bold)                                                                                       \
    X(format_set_num_format)                                                                                 \
    X(workbook_close)                                                                                        \
    X(worksheet_write_string)                                                                                \
    X(worksheet_write_number)                                                                                \
    X(worksheet_write_boolean)                                                                               \
    X(worksheet_write_datetime)
// The pointer type is taken from the library's header, so a call is checked against the real
// signature; decltype does not evaluate its operand and so needs no linking.
#define KESTREL_XLSX_MEMBER(name) decltype(&::name) name = nullptr;
    KESTREL_XLSX_FUNCTIONS(KESTREL_XLSX_MEMBER)
#undef KESTREL_XLSX_MEMBER
};

const XlsxWriter& xlsx()
{
    // Filled once, on the first call. If the lambda throws, the static stays uninitialised and the
    // next export tries to load again.
    static const XlsxWriter api = [] {
        // The version comes from the header compiled against, so that the loaded library matches
        // these signatures. Destroying the QLibrary does not unload it, and the pointers stay
        // valid.
        QLibrary library(u"xlsxwriter"_s, QString::fromLatin1(LXW_SOVERSION));
        XlsxWriter a;
        bool found = true;
// One missing symbol leaves found false for good, so a partly filled table is never returned.
#define KESTREL_XLSX_RESOLVE(name)                                                                           \
    a.name = reinterpret_cast<decltype(a.name)>(library.resolve(#name));                                     \
    found = found && a.name;
        KESTREL_XLSX_FUNCTIONS(KESTREL_XLSX_RESOLVE)
#undef KESTREL_XLSX_RESOLVE
        if (!found)
            throw Error(u"Выгрузка в Excel невозможна: не загружена библиотека libxlsxwriter (%1)"_s.arg(
                library.errorString()));
        return a;
    }();
    return api;
}
#undef KESTREL_XLSX_FUNCTIONS

// The formats belong to the workbook and must not be used after it is closed or freed.
struct Formats
{
    lxw_format* header = nullptr;
    lxw_format* money = nullptr;
    lxw_format* date = nullptr;
};

// Owns the library's workbook and turns its error codes into Error. Sheets and formats obtained
// from it live only as long as it does.
class Workbook
{
public:
    // Written to `path`, reported as `fileName`.
    Workbook(const QString& path, const QString& fileName) : m_fileName(fileName)
    {
        const QByteArray name = QFile::encodeName(path);
        m_book = xlsx().workbook_new(name.constData());
        if (!m_book)
            fail(u"не удалось создать файл"_s);
    }
    ~Workbook()
    {
        if (m_book)
            xlsx().lxw_workbook_free(m_book); // after a failure or a cancel: nothing is written
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    lxw_worksheet* addSheet(const QString& name)
    {
        // The name is checked first so that a bad one is reported with the library's own reason.
        const QByteArray utf8 = name.toUtf8();
        if (const lxw_error e = xlsx().workbook_validate_sheet_name(m_book, utf8.constData());
            e != LXW_NO_ERROR)
            throw Error(
                u"Недопустимое имя листа \"%1\": %2"_s.arg(name, QString::fromUtf8(xlsx().lxw_strerror(e))));
        return xlsx().workbook_add_worksheet(m_book, utf8.constData());
    }

    Formats formats()
    {
        Formats f;
        f.header = xlsx().workbook_add_format(m_book);
        xlsx().format_set_bold(f.header);
        f.money = xlsx().workbook_add_format(m_book);
        xlsx().format_set_num_format(f.money, "#,##0.00");
        f.date = xlsx().workbook_add_format(m_book);
        xlsx().format_set_num_format(f.date, "dd.mm.yyyy");
        return f;
    }

    void close()
    {
        const lxw_error e = xlsx().workbook_close(m_book);
        // The library frees the workbook in closing it, even when that fails. The pointer is
        // cleared before the result is tested, or the destructor would free it a second time.
        m_book = nullptr;
        if (e != LXW_NO_ERROR)
            fail(QString::fromUtf8(xlsx().lxw_strerror(e)));
    }

    void check(lxw_error e) const
    {
        if (e != LXW_NO_ERROR)
            fail(QString::fromUtf8(xlsx().lxw_strerror(e)));
    }

private:
    [[noreturn]] void fail(const QString& why) const
    {
        throw Error(u"Не удалось записать файл \"%1\": %2"_s.arg(m_fileName, why));
    }

    QString m_fileName;
    lxw_workbook* m_book = nullptr;
};

// Dates outside these years are written as text: 31.12.1899 goes out as its display text,
// 01.01.1900 as a real date.
bool inSpreadsheetRange(const QDate& d)
{
    return d.isValid() && d.year() >= 1900 && d.year() <= 9999;
}

lxw_error writeText(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const QString& text,
                    lxw_format* format)
{
    // Cut before the conversion, because the limit counts characters and not UTF-8 bytes. The
    // library refuses a longer string, which would end the whole export.
    const QByteArray utf8 = text.left(MaxCellText).toUtf8();
    return xlsx().worksheet_write_string(sheet, row, col, utf8.constData(), format);
}

lxw_error writeCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const data::Field& field,
                    const Formats& formats)
{
    const QVariant v = field.value();
    // A null value leaves the cell empty and counts as success, so the export goes on.
    if (v.isNull())
        return LXW_NO_ERROR;
    switch (field.type()) {
    case data::FieldType::AutoInc:
    case data::FieldType::Integer:
    case data::FieldType::Float:
        return xlsx().worksheet_write_number(sheet, row, col, v.toDouble(), nullptr);
    case data::FieldType::Money:
        // A spreadsheet number is a double: the exact amount becomes one only here.
        return xlsx().worksheet_write_number(sheet, row, col, field.asCurrency().toDouble(), formats.money);
    case data::FieldType::Boolean:
        return xlsx().worksheet_write_boolean(sheet, row, col, v.toBool() ? 1 : 0, nullptr);
    case data::FieldType::Date: {
        const QDate d = v.toDate();
        if (!inSpreadsheetRange(d))
            return writeText(sheet, row, col, field.displayText(), nullptr);
        lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
        return xlsx().worksheet_write_datetime(sheet, row, col, &dt, formats.date);
    }
    case data::FieldType::String:
    case data::FieldType::Memo:
    case data::FieldType::Unknown:
        break;
    }
    // String, Memo and Unknown fields arrive here; a value that is in fact numeric is still
    // written as a number, so the sheet can calculate with it.
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)
        return xlsx().worksheet_write_number(sheet, row, col, v.toDouble(), nullptr);
    return writeText(sheet, row, col, field.asString(), nullptr);
}

// The finished workbook into the file that takes the chosen one's place.
void copyInto(QFile& part, AtomicFile& out)
{
    if (!part.open(QIODevice::ReadOnly))
        out.fail(part.errorString());
    constexpr qint64 Chunk = 1 << 20;
    // The isOpen test keeps the loop from running after a failed open.
    while (part.isOpen() && !part.atEnd()) {
        const QByteArray bytes = part.read(Chunk);
        // An empty read alone is not taken for a failure; the file's error state has to confirm
        // it.
        if (bytes.isEmpty() && part.error() != QFileDevice::NoError) {
            out.fail(part.errorString());
            break;
        }
        out.write(bytes);
    }
}

} // namespace

bool TscExcelExport::saveToFile(const QString& fileName, QWidget* parent)
{
    if (!m_dataSet || !m_dataSet->active())
        throw Error(u"Нет данных для экспорта"_s);
    // Settles a pending edit before the rows are walked.
    m_dataSet->checkBrowseMode();
    QList<const data::Field*> columns;
    for (const auto& f : m_dataSet->fields())
        if (f->visible())
            columns << f.get();

    m_rows = 0;
    const QFileInfo target(fileName);
    // The library writes to a file it names; the finished workbook then replaces the chosen file
    // as every file of the program does, and a part of one never stands in its place.
    QTemporaryFile part(QDir(QDir::tempPath()).filePath(u"kestrel-xlsx-XXXXXX"_s));
    if (!part.open())
        throw Error(u"Не удалось записать файл \"%1\": %2"_s.arg(fileName, part.errorString()));
    // Opening created the file and fixed its unique name; it is closed so the library can write
    // there, and is removed when part goes out of scope.
    part.close();
    // Opened first: a file that cannot be written is told before the rows are read.
    AtomicFile out(fileName);
    // Packing the file at the end counts as a tenth of the rows.
    const int rows = m_dataSet->recordCount();
    // For 1000 rows the total is 1100: the rows bring it to 1000 and the finished copy to 1100.
    const std::unique_ptr<Progress> progress = Prompter::instance().progress(
        parent, u"Экспорт в Excel: %1"_s.arg(target.fileName()), rows + rows / 10);
    {
        Workbook book(part.fileName(), fileName);
        lxw_worksheet* sheet = book.addSheet(m_worksheetName);
        const Formats formats = book.formats();
        for (int c = 0; c < columns.size(); ++c)
            book.check(writeText(sheet, 0, lxw_col_t(c), columns[c]->displayLabel(), formats.header));
        {
            QuietCursor keep(*m_dataSet);
            for (m_dataSet->first(); !m_dataSet->eof(); m_dataSet->next()) {
                // Counted before writing, since sheet row 0 holds the header: the first record
                // goes to row 1.
                ++m_rows;
                for (int c = 0; c < columns.size(); ++c)
                    book.check(writeCell(sheet, lxw_row_t(m_rows), lxw_col_t(c), *columns[c], formats));
                // The count is capped in case the walk meets more rows than recordCount gave. A
                // cancel leaves before the commit, and Workbook's destructor frees the book
                // unwritten.
                if (m_rows % ProgressStep == 0 && !progress->advance(std::min(m_rows, rows))) {
                    m_rows = 0;
                    return false;
                }
            }
        }
        // Reports the rows since the last step and gives the last chance to cancel: 1200 rows are
        // reported at 500, 1000 and here.
        if (!progress->advance(rows)) {
            m_rows = 0;
            return false;
        }
        // The temporary file is complete only after this, so it must come before copyInto.
        book.close();
    }
    copyInto(part, out);
    out.commit();
    // The answer is ignored: the file is already committed, so a cancel has nothing left to stop.
    progress->advance(rows + rows / 10);
    return true;
}

bool TscExcelExport::ExportDataset(QWidget* parent)
{
    QString fileName =
        Prompter::instance().saveFileName(parent, u"Экспорт в Excel"_s, QString(), u"Книга Excel (*.xlsx)"_s);
    if (fileName.isEmpty())
        return false;
    // A name typed without an extension gets one: "report" becomes "report.xlsx", while a name
    // that has a suffix is kept.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += u".xlsx"_s;
    return saveToFile(fileName, parent);
}

} // namespace kestrel
