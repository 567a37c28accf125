#include "cli/PrintCommand.h"

#include "data/Database.h"
#include "data/Dirs.h"
#include "data/Error.h"
#include "data/IniFile.h"
#include "print/TReportForm.h"
#include "print/engine/ReportPainter.h"
#include "words/DateUtilities.h"
#include "words/NumbSpellLoading.h"
#include "words/PropsStorage.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>
#include <optional>

namespace kestrel::cli {

using namespace Qt::StringLiterals;

namespace {

const char PrintUsage[] =
    "usage: kestrel-cli print FOLDER --ids 1,2,3 (--pdf FILE | --png DIR) [--template FILE] [--dpi N]\n";

struct PrintRequest
{
    QString folder;
    QString ids;
    QList<qint64> idList;
    QString pdf, png, templateFile;
    int dpi = 150;
};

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
    if (r.pdf.isEmpty() == r.png.isEmpty())
        return usage(u"give either --pdf FILE or --png DIR"_s);
    static const QRegularExpression decimalList(u"^[0-9]+(,[0-9]+)*$"_s);
    if (!decimalList.match(r.ids).hasMatch())
        return usage(u"--ids wants order numbers (ID) joined by commas, such as 1,2,3: '%1'"_s.arg(r.ids));
    for (const QString& id : r.ids.split(u',')) {
        bool ok = false;
        const qint64 n = id.toLongLong(&ok);
        if (!ok || n > std::numeric_limits<qint32>::max())
            return usage(u"no order can have the ID "_s + id);
        r.idList << n;
    }
    return r;
}

// The settings the print fields read, as the settings window stored them.
print::PrintSettings storedSettings(QTextStream& err)
{
    const IniFile ini(PropsStorage::filePath());
    const QString section = PropsStorage::section();
    try {
        PropsStorage::restoreMoneyWords(ini);
    } catch (const ConvertError& e) {
        // Like the program, go on with the values read before the bad one.
        err << "kestrel-cli: " << PropsStorage::filePath() << ": " << e.message() << "\n";
    }
    QStringList monthes = ini.readStrings(section + u".Monthes_Lines"_s);
    if (monthes.isEmpty())
        monthes = builtInMonthes();
    setMonthes([monthes] { return monthes; });
    print::PrintSettings s;
    const QString prnDate = ini.readString(section, u"PrnDateFmt_Text"_s, u"dd mmmm yyyy"_s);
    const QString spDate = ini.readString(section, u"SPDateFormat_Text"_s, u"dd.mm.yyyy"_s);
    const QString total = ini.readString(section, u"TotalFmt_Text"_s, u"%Р-%к"_s);
    s.prnDateFmt = [prnDate] { return prnDate; };
    s.spDateFormat = [spDate] { return spDate; };
    s.totalFmt = [total] { return total; };
    return s;
}

// The listed identifiers that the query did not find.
QList<qint64> missingIds(print::TReportForm& form, const QList<qint64>& ids)
{
    QList<qint64> found;
    const data::Field& id = form.Qry.fieldByName(u"ID"_s);
    for (form.Qry.first(); !form.Qry.eof(); form.Qry.next())
        found << id.asInteger();
    QList<qint64> missing;
    for (qint64 n : ids)
        if (!found.contains(n) && !missing.contains(n))
            missing << n;
    return missing;
}

} // namespace

std::unique_ptr<QCoreApplication> makeApplication(const char* command, int& argc, char** argv)
{
    if (qstrcmp(command, "print") != 0)
        return std::make_unique<QCoreApplication>(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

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
        const print::PrintSettings settings = storedSettings(err);
        const QString templateFile = request->templateFile.isEmpty()
                                         ? ProgramFile(print::TReportForm::templateName())
                                         : request->templateFile;
        data::Database db;
        db.setPath(request->folder);
        db.setReadOnlyRequested(true); // printing only reads
        db.open();

        print::TReportForm form(templateFile, settings);
        form.setList(request->ids);
        form.open();
        const QList<qint64> missing = missingIds(form, request->idList);
        for (qint64 n : missing)
            err << "kestrel-cli: no order with ID " << n << "\n";
        if (missing.size() == request->idList.size()) {
            err << "kestrel-cli: none of the listed orders exists; nothing written\n";
            return 1;
        }
        const report::LaidReport laid = form.prepare();
        for (const QString& w : laid.warnings)
            err << "kestrel-cli: warning: " << w << "\n";
        if (!request->pdf.isEmpty()) {
            report::writePdf(laid, request->pdf);
            out << "written " << laid.pages.size() << " page(s) to " << request->pdf << "\n";
        } else {
            if (!QDir().mkpath(request->png))
                throw Error(u"Папка «%1» не создана."_s.arg(QDir::toNativeSeparators(request->png)));
            const QStringList files = report::writePng(laid, request->png, u"Plat"_s, request->dpi);
            for (const QString& f : files)
                out << "written " << f << "\n";
        }
        return missing.isEmpty() ? 0 : 1;
    } catch (const Error& e) {
        err << "kestrel-cli: " << e.message() << "\n";
        return 1;
    }
}

} // namespace kestrel::cli
