/*
 * Runs the commands that create a database and move orders, banks and classifier values between it
 * and files. Each command checks its arguments first and answers a wrong line with Usage and exit
 * code 2, before any database is touched. Export and check-orders open the database for reading;
 * the imports and the classifier seeding open it for writing. Bank and classifier loads run in a
 * transaction held here, while the order import gets the database itself. Refusals that need their
 * own wording are caught on the spot; other errors pass to the caller.
 */
#include "cli/ExchangeCommands.h"

#include "data/Clock.h"
#include "data/Database.h"
#include "data/Error.h"
#include "data/Statement.h"
#include "data/TextFile.h"
#include "exchange/BankDirectory.h"
#include "exchange/Classifiers.h"
#include "exchange/OrderExchange.h"
#include "exchange/Requisites.h"

#include <QElapsedTimer>

using namespace Qt::StringLiterals;

namespace kestrel::cli {

namespace {

const char Usage[] = "usage:\n"
                     "  kestrel-cli init FOLDER [--empty]\n"
                     "  kestrel-cli export FOLDER (--ids 1,2,3 | --from DATE --to DATE) --out FILE [--dos]\n"
                     "  kestrel-cli import FOLDER FILE\n"
                     "  kestrel-cli check-orders FOLDER\n"
                     "  kestrel-cli import-banks FOLDER FILE\n"
                     "  kestrel-cli seed-classifiers FOLDER\n"
                     "DATE is dd.mm.yyyy or yyyy-mm-dd.\n";

// The day-first form is tried first, then the year-first one: 31.12.2024 and 2024-12-31 give the
// same day. A text that fits neither returns an invalid date, which the caller must test for.
QDate readDate(const QString& text)
{
    QDate d = QDate::fromString(text, u"dd.MM.yyyy"_s);
    if (!d.isValid())
        d = QDate::fromString(text, u"yyyy-MM-dd"_s);
    return d;
}

// The path and the mode are set before open(), which works with both.
void openFolder(data::Database& db, const QString& folder, bool readOnly)
{
    db.setPath(folder);
    db.setReadOnlyRequested(readOnly);
    db.open();
}

QString orderTitle(const exchange::StoredOrder& o)
{
    // The three texts go into one arg() call, which fills all places at once. With chained calls
    // an order number containing "%2" would itself be taken for a place to fill.
    return u"Платежка № %1 от %2 (ID=%3)"_s.arg(o.text(u"No"_s), o.date(u"Date"_s).toString(u"dd.MM.yyyy"_s),
                                                o.text(u"ID"_s));
}

} // namespace

int initWithClassifiers(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QStringList rest = args;
    // removeAll() finds the flag before or after the folder; what is left must be exactly the
    // folder.
    const bool empty = rest.removeAll(u"--empty"_s) > 0;
    if (rest.size() != 1) {
        err << Usage;
        return 2;
    }
    // The callback passed to create() fills this through a reference, so it must outlive that
    // call. With --empty no callback is passed and the count is not printed.
    exchange::SeedReport seeded;
    if (empty)
        data::Database::create(rest[0]);
    else
        data::Database::create(
            rest[0], [&seeded](data::DbHandle db) { seeded = exchange::seedClassifiers(db, today()); });
    out << "создана база данных " << data::Database::fileIn(rest[0]);
    if (!empty)
        out << ", значений классификаторов: " << seeded.added;
    out << "\n";
    return 0;
}

int exportCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.isEmpty()) {
        err << Usage;
        return 2;
    }
    QList<int> ids;
    QDate from, to;
    QString file;
    exchange::ExportOptions options;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == u"--dos"_s) {
            options.codePage = exchange::CodePage::Dos;
        } else if (a == u"--ids"_s && hasValue) {
            // Empty parts are dropped and blanks trimmed, so "1, 2,,3" gives 1, 2 and 3. One part
            // that is no number refuses the whole command.
            for (const QString& part : args[++i].split(u',', Qt::SkipEmptyParts)) {
                bool ok = false;
                ids << part.trimmed().toInt(&ok);
                if (!ok) {
                    err << "bad ID " << part << "\n" << Usage;
                    return 2;
                }
            }
        } else if ((a == u"--from"_s || a == u"--to"_s) && hasValue) {
            const QDate d = readDate(args[++i]);
            if (!d.isValid()) {
                err << "bad date " << args[i] << "\n" << Usage;
                return 2;
            }
            (a == u"--from"_s ? from : to) = d;
        } else if (a == u"--out"_s && hasValue) {
            file = args[++i];
        } else {
            // An option standing last without its value also ends here, because the branches above
            // require hasValue.
            err << "unknown option " << a << "\n" << Usage;
            return 2;
        }
    }
    // The two sides are equal in both wrong cases: no IDs and no full date range (true == true),
    // or IDs together with a full range (false == false).
    if (file.isEmpty() || (ids.isEmpty() == !(from.isValid() && to.isValid()))) {
        err << "give --out and either --ids or both --from and --to\n" << Usage;
        return 2;
    }
    data::Database db(u"kestrel-cli-export"_s);
    openFolder(db, args[0], true);
    if (ids.isEmpty()) {
        options.from = from;
        options.to = to;
    }
    exchange::OrderExport exported(options);
    // A failed requisite check is only a warning: the order is added to the export all the same.
    const auto each = [&](const exchange::StoredOrder& o) {
        for (const auto& f : exchange::checkOrder(o.view()))
            err << "предупреждение: " << orderTitle(o) << ": " << f.message << "\n";
        exported.add(o);
    };
    // An empty list means here that both dates are valid, as the test of the arguments above has
    // made sure.
    if (ids.isEmpty())
        exchange::forEachOrderBetween(db, from, to, each);
    else
        exchange::forEachOrder(db, ids, each);
    // The file is written once, after all orders have been added, so a failure here is reported
    // for the export as a whole.
    try {
        exported.writeTo(file);
    } catch (const exchange::ExportError& e) {
        err << "kestrel-cli: " << e.message() << "\n";
        return 1;
    }
    out << "выгружено платежек: " << exported.count() << ", файл " << file
        << (options.codePage == exchange::CodePage::Dos ? " (DOS, cp866)" : " (Windows, cp1251)") << "\n";
    return 0;
}

int importCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 2) {
        err << Usage;
        return 2;
    }
    // The file is read, within the size limit, before the database is opened.
    const QByteArray bytes = readFileBytes(args[1], exchange::MaxFileBytes);
    data::Database db(u"kestrel-cli-import"_s);
    openFolder(db, args[0], false);
    exchange::ImportReport report;
    try {
        report = exchange::importOrders(db, bytes);
    } catch (const exchange::FormatError& e) {
        err << "kestrel-cli: Файл \"" << args[1] << "\" не загружен: " << e.message() << "\n";
        // A file refused as a whole has its own exit code, apart from that of an import that left
        // out some documents.
        return ImportRefused;
    }
    for (const QString& line : report.lines)
        out << line << "\n";
    for (const QString& note : report.notes)
        out << "примечание: " << note << "\n";
    for (const QString& warning : report.warnings)
        err << "предупреждение: " << warning << "\n";
    // The total is the number of report lines, which relies on the report holding one line per
    // document.
    out << "загружено документов: " << report.imported << " из " << report.lines.size();
    if (report.skipped)
        out << ", пропущено: " << report.skipped;
    out << "\n";
    return report.skipped ? ImportPartly : 0;
}

int checkOrdersCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 1) {
        err << Usage;
        return 2;
    }
    data::Database db(u"kestrel-cli-check-orders"_s);
    openFolder(db, args[0], true);
    qint64 checked = 0, failing = 0;
    exchange::forEachOrder(db, [&](const exchange::StoredOrder& o) {
        ++checked;
        const auto findings = exchange::checkOrder(o.view());
        // This leaves only the callback; the walk goes on with the next order.
        if (findings.isEmpty())
            return;
        // Counts orders, not findings: an order with three findings adds one.
        ++failing;
        out << orderTitle(o) << ":\n";
        for (const auto& f : findings)
            out << "  " << f.message << "\n";
    });
    out << "не прошли проверку платежек: " << failing << " из " << checked << "\n";
    return failing ? 1 : 0;
}

int importBanksCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 2) {
        err << Usage;
        return 2;
    }
    QElapsedTimer t;
    t.start();
    // The whole directory is parsed before the database is opened, so a file that cannot be parsed
    // never reaches the bank table. The time printed at the end includes this step.
    const exchange::BankDirectory dir =
        exchange::parseBankDirectory(readFileBytes(args[1], exchange::MaxDirectoryBytes), today());
    data::Database db(u"kestrel-cli-import-banks"_s);
    openFolder(db, args[0], false);
    db.requireWritable();
    // The loader works on the raw handle of this same connection, so its changes belong to this
    // transaction. The commit comes before the report, and the printed counts are thus those of
    // stored changes.
    data::Transaction tx(db.sql());
    const exchange::BankLoadReport r = exchange::loadBankDirectory(data::rawHandle(db.sql()), dir);
    tx.commit();
    for (const QString& line : r.closed)
        out << "не работает: " << line << "\n";
    out << "банки: добавлено " << r.added << ", изменено " << r.changed << ", без изменений " << r.unchanged
        << ", не работают " << r.closed.size() << " (записей справочника: " << dir.banks.size() << ", "
        << t.elapsed() << " мс)\n";
    return 0;
}

int seedClassifiersCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 1) {
        err << Usage;
        return 2;
    }
    data::Database db(u"kestrel-cli-seed"_s);
    openFolder(db, args[0], false);
    // Asked before the transaction begins, so a database that cannot be written stops the command
    // before any value is added.
    db.requireWritable();
    data::Transaction tx(db.sql());
    const exchange::SeedReport r = exchange::seedClassifiers(data::rawHandle(db.sql()), today());
    tx.commit();
    // Values already in the database are counted apart from the added ones, so a repeated run can
    // report 0 added.
    out << "классификаторы: добавлено значений " << r.added << ", уже были " << r.present << "\n";
    return 0;
}

} // namespace kestrel::cli
