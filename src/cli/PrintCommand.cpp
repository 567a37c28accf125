/*
 * Lays stored orders out by the print form and writes the pages to files, or hands them back as
 * CSV bytes. printCommand turns its arguments into a PrintRequest, opens the folder read-only and
 * runs the form: list set, form opened, missing orders reported, pages prepared, output written.
 * printedForm runs the same form on a connection its caller has already opened. Both set the
 * default locale, the number words and the stored settings before the form is built, and both need
 * the QGuiApplication that makeApplication creates.
 */
#include "cli/PrintCommand.h"

#include "cli/CliCommands.h"
#include "data/Database.h"
#include "data/Dirs.h"
#include "data/Error.h"
#include "print/TReportForm.h"
#include "print/engine/ReportExport.h"
#include "print/engine/ReportPainter.h"
#include "words/DateUtilities.h"
#include "words/NumbSpellLoading.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>
#include <optional>

namespace kestrel::cli {

using namespace Qt::StringLiterals;

namespace {

const char PrintUsage[] = "usage: kestrel-cli print FOLDER --ids 1,2,3 (--pdf FILE | --png DIR | --html FILE "
                          "| --csv FILE | --text FILE)\n"
                          "                         [--template FILE] [--dpi N]\n";

// The command line once checked: in a request returned by parseArguments the folder is set,
// exactly one of the five output names is non-empty, and idList holds the numbers of ids in the
// order given, repeats included.
struct PrintRequest
{
    QString folder;
    QString ids;
    QList<qint64> idList;
    QString pdf, png, html, csv, text, templateFile;
    int dpi = 150;
};

// An option takes the next word whatever it looks like, so "--pdf --png" names a file "--png". A
// repeated option keeps its last value, while a second folder is refused. Checks that need the
// whole command line wait until the loop is over.
std::optional<PrintRequest> parseArguments(const QStringList& args, QTextStream& err)
{
    auto usage = [&](const QString& why) {
        err << why << "\n" << PrintUsage;
        return std::nullopt;
    };
    PrintRequest r;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(u"--"_s)) {
            if (!r.folder.isEmpty())
                return usage(u"one database folder only: "_s + a);
            r.folder = a;
            continue;
        }
        if (i + 1 >= args.size())
            return usage(a + u" needs a value"_s);
        const QString v = args[++i];
        if (a == u"--ids"_s)
            r.ids = v;
        else if (a == u"--pdf"_s)
            r.pdf = v;
        else if (a == u"--png"_s)
            r.png = v;
        else if (a == u"--html"_s)
            r.html = v;
        else if (a == u"--csv"_s)
            r.csv = v;
        else if (a == u"--text"_s)
            r.text = v;
        else if (a == u"--template"_s)
            r.templateFile = v;
        else if (a == u"--dpi"_s) {
            bool ok = false;
            r.dpi = v.toInt(&ok);
            if (!ok || r.dpi < 30 || r.dpi > 1200)
                return usage(u"--dpi wants a whole number from 30 to 1200"_s);
        } else
            return usage(u"unknown option "_s + a);
    }
    if (r.folder.isEmpty())
        return usage(u"no database folder"_s);
    // Counts names that are not empty, so an option with an empty value counts as not given: --pdf
    // "" alone makes 0, --pdf a --csv b makes 2, and both are refused.
    const int outputs = int(!r.pdf.isEmpty()) + int(!r.png.isEmpty()) + int(!r.html.isEmpty()) +
                        int(!r.csv.isEmpty()) + int(!r.text.isEmpty());
    if (outputs != 1)
        return usage(u"give one of --pdf FILE, --png DIR, --html FILE, --csv FILE, --text FILE"_s);
    static const QRegularExpression decimalList(u"^[0-9]+(,[0-9]+)*$"_s);
    // The text itself goes on to form.setList, so its shape is settled here: an empty list, a
    // sign, a letter or a doubled comma as in 1,,3 is refused.
    if (!decimalList.match(r.ids).hasMatch())
        return usage(u"--ids wants order numbers (ID) joined by commas, such as 1,2,3: '%1'"_s.arg(r.ids));
    for (const QString& id : r.ids.split(u',')) {
        bool ok = false;
        const qint64 n = id.toLongLong(&ok);
        // ok is false when the digits overflow 64 bits; the second test stops numbers that fit
        // there but not in 32 bits: 2147483647 passes, 2147483648 does not.
        if (!ok || n > std::numeric_limits<qint32>::max())
            return usage(u"no order can have the ID "_s + id);
        r.idList << n;
    }
    return r;
}

// The stored settings in force while the command runs: the print fields read them.
class StoredSettingsInForce
{
public:
    explicit StoredSettingsInForce(QTextStream& err) : m_stored(storedSettings(err))
    {
        // The lambda keeps its own copy of what monthes() returned, and the destructor leaves it
        // installed. The settings are handed over by pointer, so they have to be withdrawn.
        setMonthes([monthes = m_stored.monthes()] { return monthes; });
        setSettings(&m_stored);
    }
    ~StoredSettingsInForce()
    {
        // Left in place, the pointer would dangle once m_stored is destroyed. The check keeps this
        // object from withdrawing settings that were put in force after its own.
        if (settingsInForce(&m_stored))
            setSettings(nullptr);
    }
    // A copy would have an m_stored of its own while the installed pointer still led to the first
    // object's.
    StoredSettingsInForce(const StoredSettingsInForce&) = delete;
    StoredSettingsInForce& operator=(const StoredSettingsInForce&) = delete;

private:
    StoredSettings m_stored;
};

// The listed identifiers that the query did not find.
QList<qint64> missingIds(print::TReportForm& form, const QList<qint64>& ids)
{
    QList<qint64> found;
    // Taken once, before the loop: id gives the value of whatever row the query stands on. The
    // form has to be open by now, and the loop leaves its query at the end.
    const data::Field& id = form.Qry.fieldByName(u"ID"_s);
    for (form.Qry.first(); !form.Qry.eof(); form.Qry.next())
        found << id.asInteger();
    // Keeps the order of the request and names a repeated number once: with 1 and 3 stored, the
    // request 5,1,5 gives just 5.
    QList<qint64> missing;
    for (qint64 n : ids)
        if (!found.contains(n) && !missing.contains(n))
            missing << n;
    return missing;
}

} // namespace

// migrate is in this list because it calls printedForm, which throws without a QGuiApplication.
// qstrcmp accepts a null command, which then gets the plain QCoreApplication.
std::unique_ptr<QCoreApplication> makeApplication(const char* command, int& argc, char** argv)
{
    if (qstrcmp(command, "print") != 0 && qstrcmp(command, "from-qr") != 0 &&
        qstrcmp(command, "migrate") != 0)
        return std::make_unique<QCoreApplication>(argc, argv);
    // Only when none of the three variables is set does the offscreen platform step in, so a
    // platform chosen by the user stays. The variable must be set before the constructor below,
    // which is where Qt picks its platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

// Opens no database itself, which lets migrate call it inside its uncommitted transaction and
// print the rows just copied. Failures leave as exceptions; missing orders and layout warnings are
// not reported here.
QByteArray printedForm(const QString& ids, QTextStream& err)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw Error(u"печать без QGuiApplication невозможна"_s);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    NumbSpellLoading::fromFile(ProgramFile(u"Numb.ini"_s));
    // Declared before the form and so destroyed after it: the settings stay in force for as long
    // as the form exists.
    const StoredSettingsInForce inForce(err);
    print::TReportForm form(ProgramFile(print::TReportForm::templateName()));
    form.setList(ids);
    form.open();
    return report::csvOf(form.prepare());
}

// A usage error returns before any database is opened. When only some orders are missing, the
// others are still printed, but the exit code is 1, so a caller can't take 1 to mean that no file
// was written.
int printCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const std::optional<PrintRequest> request = parseArguments(args, err);
    if (!request)
        return 2;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        err << "kestrel-cli: print needs a QGuiApplication\n";
        return 1;
    }
    try {
        // The print fields use the system's short date, which the program takes as Russian.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        NumbSpellLoading::fromFile(ProgramFile(u"Numb.ini"_s));
        const StoredSettingsInForce inForce(err);
        const QString templateFile = request->templateFile.isEmpty()
                                         ? ProgramFile(print::TReportForm::templateName())
                                         : request->templateFile;
        // Declared before the form, so the connection outlives the form that reads through it.
        data::Database db;
        db.setPath(request->folder);
        db.setReadOnlyRequested(true); // printing only reads
        db.open();

        print::TReportForm form(templateFile);
        form.setList(request->ids);
        form.open();
        const QList<qint64> missing = missingIds(form, request->idList);
        for (qint64 n : missing)
            err << "kestrel-cli: платежки с ID=" << n << " нет в базе данных\n";
        if (missing.size() == request->idList.size()) {
            err << "kestrel-cli: ни одной из перечисленных платежек нет в базе данных, ничего не записано\n";
            return 1;
        }
        const report::LaidReport laid = form.prepare();
        for (const QString& w : laid.warnings)
            err << "kestrel-cli: предупреждение: " << w << "\n";
        // Pairs each single-file output with its writer. The pairs hold references into request,
        // which lives until the function returns. parseArguments left one output name set, so at
        // most one writer runs; PNG is handled apart because it takes a folder and a resolution.
        const std::pair<const QString&, void (*)(const report::LaidReport&, const QString&)> files[] = {
            {request->pdf, report::writePdf},
            {request->html, report::writeHtml},
            {request->csv, report::writeCsv},
            {request->text, report::writeText}};
        for (const auto& [file, write] : files)
            if (!file.isEmpty()) {
                write(laid, file);
                out << "записано страниц: " << laid.pages.size() << ", файл " << file << "\n";
            }
        if (!request->png.isEmpty()) {
            if (!QDir().mkpath(request->png))
                throw Error(u"Папка «%1» не создана."_s.arg(QDir::toNativeSeparators(request->png)));
            const QStringList pictures = report::writePng(laid, request->png, u"Plat"_s, request->dpi);
            for (const QString& f : pictures)
                out << "записан " << f << "\n";
        }
        return missing.isEmpty() ? 0 : 1;
    } catch (const Error& e) {
        err << "kestrel-cli: " << e.message() << "\n";
        return 1;
    }
}

} // namespace kestrel::cli
