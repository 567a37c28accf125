/*
 * Turns the words of a kestrel-cli command line into one command call and an exit code. run()
 * takes the first word as the command, hands the remaining words to that command's function, and
 * turns an Error or exhausted memory thrown below it into a line on `err` and exit code 1. The
 * check and the generator of synthetic databases are implemented here too. The check gathers
 * problem lines from several independent passes and gives its verdict at the end; its value passes
 * build their SQL conditions from the declared type of each schema field.
 */
#include "cli/CliCommands.h"

#include "cli/ExchangeCommands.h"
#include "cli/PrintCommand.h"
#include "cli/QrCommand.h"
#include "cli/ScriptCommand.h"
#include "cli/SpellCommand.h"
#include "data/Database.h"
#include "data/Error.h"
#include "data/FoldedKeys.h"
#include "data/MoneyUpgrade.h"
#include "data/PgSql.h"
#include "data/Schema.h"
#include "data/SqlWriter.h"
#include "data/Upgrade.h"
#include "settings/PropsStorage.h"
#include "tools/Generator.h"
#include "words/Counted.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <new>

using namespace Qt::StringLiterals;

namespace kestrel::cli {

namespace {

// Goes to `err` with exit code 2 for a wrong command line, and to `out` below Help for --help. The
// exchange commands print a shorter list of their own, so a changed option there has to be changed
// in both texts.
const char Usage[] =
    "usage:\n"
    "  kestrel-cli init FOLDER [--empty]\n"
    "  kestrel-cli check FOLDER\n"
    "  kestrel-cli generate FOLDER --orders N --enterprises N --banks N [--seed S]\n"
    "  kestrel-cli spell AMOUNT... [--template T]\n"
    "  kestrel-cli print FOLDER --ids 1,2,3 (--pdf FILE | --png DIR | --html FILE | --csv FILE |\n"
    "                    --text FILE) [--template FILE] [--dpi N]\n"
    "  kestrel-cli script FILE [--set NAME=VALUE ...] [--max-steps N | --no-limit]\n"
    "  kestrel-cli script --eval EXPR [--set NAME=VALUE ...] [--max-steps N | --no-limit]\n"
    "  kestrel-cli export FOLDER (--ids 1,2,3 | --from DATE --to DATE) --out FILE [--dos]\n"
    "  kestrel-cli import FOLDER FILE\n"
    "  kestrel-cli check-orders FOLDER\n"
    "  kestrel-cli import-banks FOLDER FILE\n"
    "  kestrel-cli seed-classifiers FOLDER\n"
    "  kestrel-cli from-qr FOLDER FILE [--store]\n";

// The exit codes and the step limit are plain text here, tied to no constant: a change in a
// command's behaviour must be repeated by hand.
const char Help[] =
    "kestrel-cli: the command-line tool of Kestrel, the editor of payment orders\n"
    "\n"
    "  init FOLDER [--empty]\n"
    "      make a database in FOLDER (refuses an existing one) with the shipped classifiers in force\n"
    "      today (payer statuses, payment bases, payment kinds, income-type codes); --empty: none\n"
    "  seed-classifiers FOLDER\n"
    "      add the shipped classifier values in force today that the database lacks\n"
    "  check FOLDER\n"
    "      check the database file, its tables, fields and indexes and every value; reads only;\n"
    "      exit 1 on any problem\n"
    "  generate FOLDER --orders N --enterprises N --banks N [--seed S]\n"
    "      a deterministic synthetic database for tests and benchmarks\n"
    "  spell AMOUNT... [--template T]\n"
    "      amounts in words, with the stored settings or the template T\n"
    "  print FOLDER --ids 1,2,3 (--pdf FILE | --png DIR | --html FILE | --csv FILE | --text FILE)\n"
    "        [--template FILE] [--dpi N]\n"
    "      the listed orders on the print form: PDF, one PNG per page at N dpi, HTML, CSV of the\n"
    "      texts on each page, or plain text; --template: another print form\n"
    "  script FILE [--set NAME=VALUE ...] | script --eval EXPR [--set NAME=VALUE ...]\n"
    "        [--max-steps N | --no-limit]\n"
    "      run a VBScript file, or evaluate one expression, on the program's script host; it stops\n"
    "      after 200000000 statements and loop turns unless --max-steps N sets another limit or\n"
    "      --no-limit lifts it\n"
    "  from-qr FOLDER FILE [--store]\n"
    "      the payment QR codes of an invoice (PDF or picture): their fields, and with --store one\n"
    "      new order each, paid to the recipient the directory has with the code's INN and account\n"
    "      (exit 4 when it has none; 1 when no payment code reads)\n"
    "  export FOLDER (--ids 1,2,3 | --from DATE --to DATE) --out FILE [--dos]\n"
    "      orders to the bank client's exchange file (windows-1251; --dos: CP866); requisite\n"
    "      warnings on stderr; exit 1 and no file when a value cannot be written\n"
    "  import FOLDER FILE\n"
    "      the payment orders of an exchange file into new orders, a line per document;\n"
    "      exit 0 when every document was stored, 3 when some were skipped (the reasons are\n"
    "      listed, the others stored), 1 when the file was refused and nothing was stored\n"
    "  check-orders FOLDER\n"
    "      every stored order that fails a requisite check; exit 1 when any does\n"
    "  import-banks FOLDER FILE\n"
    "      the Bank of Russia's BIC directory (ED807 XML or its zip) into the bank table\n"
    "  --help, -h       this text\n"
    "  --version, -V    the version\n"
    "\n"
    "DATE is dd.mm.yyyy or yyyy-mm-dd. Exit 2: a wrong command line. See kestrel-cli(1).\n"
    "\n";

// Accepts a whole decimal number from 0 up: "500" gives 500, while "-1", "5x" and an empty word
// are refused. `value` is written even on refusal ("5x" leaves 0, "-1" leaves -1), so the result
// must be looked at first.
bool readCount(const QString& text, qint64& value)
{
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok && value >= 0;
}

} // namespace

StoredSettings storedSettings(QTextStream& err)
{
    StoredSettings stored = StoredSettings::fromFile();
    // The problem is only printed: the caller gets a settings object either way and learns nothing
    // of the failure from the return value.
    if (stored.problem())
        err << "kestrel-cli: " << PropsStorage::filePath() << ": " << stored.problem()->message() << "\n";
    restoreMoneyWords(stored);
    return stored;
}

namespace {

// A condition that holds for a value that a field of this type cannot hold, and what it means.
// `legacyMoney`: a file not yet upgraded holds amounts as REAL units, which the upgrade converts.
std::pair<QString, QString> foreignValue(const data::FieldDef& f, bool legacyMoney)
{
    const QString c = data::quoteIdentifier(f.name);
    using T = data::FieldType;
    // SQLite lets a column hold a value of another type than the declared one, so the conditions
    // ask typeof() of the stored value first. NULL passes in each case: it is either listed as
    // allowed or excluded by IS NOT NULL, and a comparison with NULL yields NULL, which does not
    // count as true.
    switch (f.type) {
    case T::AutoInc:
    case T::Integer:
        // The range is that of qint32: 2147483647 passes and 2147483648 is reported. A text such
        // as '12' is reported too, by its type, although it reads as a number.
        return {
            u"typeof(%1) NOT IN ('integer', 'null') OR %1 NOT BETWEEN -2147483648 AND 2147483647"_s.arg(c),
            u"not a 32-bit integer"_s};
    case T::Boolean:
        return {u"typeof(%1) NOT IN ('integer', 'null') OR %1 NOT IN (0, 1)"_s.arg(c),
                u"not a flag (0 or 1)"_s};
    case T::Money:
        // An amount of 12.5 is the REAL 12.5 before the upgrade and the integer 125000 after it. A
        // REAL is therefore accepted in a legacy file and reported in an upgraded one.
        if (legacyMoney)
            return {u"typeof(%1) NOT IN ('integer', 'real', 'null')"_s.arg(c), u"not a number"_s};
        return {u"typeof(%1) NOT IN ('integer', 'null')"_s.arg(c),
                u"not an amount (an integer count of ten-thousandths)"_s};
    case T::Float:
        return {u"typeof(%1) NOT IN ('integer', 'real', 'null')"_s.arg(c), u"not a number"_s};
    case T::Date:
        // The '+0 days' makes SQLite recompute the calendar date, so 2023-02-30 comes back as
        // 2023-03-02 and differs from the stored text. IS NOT is needed instead of <>: for a text
        // that is no date at all date() gives NULL, and <> would then yield NULL and let the value
        // through.
        return {u"%1 IS NOT NULL AND (typeof(%1) <> 'text' OR date(%1, '+0 days') IS NOT %1)"_s.arg(c),
                u"not a date (yyyy-mm-dd)"_s};
    case T::String:
        // SQLite's length() of a text counts characters, not bytes, so Cyrillic letters count as
        // one each against the field size.
        return {u"%1 IS NOT NULL AND (typeof(%1) <> 'text' OR length(%1) > %2)"_s.arg(c).arg(f.size),
                u"not a text of at most %1 characters"_s.arg(f.size)};
    case T::Memo:
        return {u"%1 IS NOT NULL AND typeof(%1) <> 'text'"_s.arg(c), u"not a text"_s};
    case T::Unknown:
        break;
    }
    // An empty condition tells foreignValues() to leave the field out of its query.
    return {};
}

QStringList integrityProblems(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(u"PRAGMA integrity_check"_s))
        return {u"integrity: "_s + q.lastError().text()};
    QStringList lines;
    while (q.next())
        if (const QString line = q.value(0).toString(); line != u"ok"_s)
            for (const QString& part : line.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                if (lines.size() < 20)
                    lines << u"integrity: "_s + part;
    // Reading can also break off between rows, which ends the loop just as the last row does.
    // Without this test such a failure would look like a clean result; it is added even when the
    // 20 lines are used up.
    if (q.lastError().isValid() && q.lastError().type() != QSqlError::NoError)
        lines << u"integrity: "_s + q.lastError().text();
    return lines;
}

// On a server the column types hold every value but an integer beyond 32 bits or a flag other than
// 0 and 1: those are looked for.
QStringList pgForeignValues(QSqlDatabase& db)
{
    QStringList lines;
    for (const auto& t : data::schemaTables()) {
        for (const auto& f : t.fields) {
            using T = data::FieldType;
            const QString c = data::quoteIdentifier(f.name);
            QString condition, meaning;
            if (f.type == T::Integer) {
                condition = u"%1 NOT BETWEEN -2147483648 AND 2147483647"_s.arg(c);
                meaning = u"not a 32-bit integer"_s;
            } else if (f.type == T::Boolean) {
                condition = u"%1 NOT IN (0, 1)"_s.arg(c);
                meaning = u"not a flag (0 or 1)"_s;
            } else {
                // The other types are left to the server's column types, so no query is spent on
                // them.
                continue;
            }
            QSqlQuery q(db);
            // An aggregate without GROUP BY gives one row even for an empty table, so a missing
            // row means a failure. That failure becomes a problem line of its own and the loop
            // goes on with the next field. A NULL value makes the condition NULL and is not
            // counted.
            if (!q.exec(u"SELECT count(*), min(rowid) FROM %1 WHERE %2"_s.arg(data::quoteIdentifier(t.name),
                                                                              condition)) ||
                !q.next()) {
                lines << u"%1: %2"_s.arg(t.fileName, q.lastError().text());
                continue;
            }
            if (const qint64 count = q.value(0).toLongLong(); count > 0)
                lines << u"%1.%2: %3 value(s) %4, first at rowid %5"_s.arg(t.fileName, f.name)
                             .arg(count)
                             .arg(meaning, q.value(1).toString());
        }
    }
    return lines;
}

// Values that their fields' types cannot hold: one pass over each table counts them all.
QStringList foreignValues(QSqlDatabase& db, bool legacyMoney)
{
    QStringList lines;
    for (const auto& t : data::schemaTables()) {
        // `checked`, `conditions` and `sums` grow together: entry i of each belongs to column i of
        // the result row below. A field skipped in one must be skipped in all three, or counts
        // would be reported under the wrong field.
        QList<const data::FieldDef*> checked;
        QStringList sums, conditions;
        for (const auto& f : t.fields) {
            const auto [condition, meaning] = foreignValue(f, legacyMoney);
            if (condition.isEmpty())
                continue;
            checked << &f;
            conditions << condition;
            // One sum per field lets a single scan count all fields of the table; a query per
            // field would scan it again for each of them.
            sums << u"sum(CASE WHEN %1 THEN 1 ELSE 0 END)"_s.arg(condition);
        }
        const QString table = data::quoteIdentifier(t.name);
        QSqlQuery q(db);
        // A failure here loses the counts of this table only; the remaining tables are still
        // checked.
        if (!q.exec(u"SELECT %1 FROM %2"_s.arg(sums.join(u", "_s), table)) || !q.next()) {
            lines << u"%1: %2"_s.arg(t.fileName, q.lastError().text());
            continue;
        }
        for (int i = 0; i < checked.size(); ++i) {
            // In an empty table sum() gives NULL rather than 0; toLongLong() turns that into 0, so
            // nothing is reported.
            const qint64 count = q.value(i).toLongLong();
            if (count == 0)
                continue;
            // The sums tell how many values are wrong but not where, so a second query runs for
            // the fields that have any. quote() shows the value as an SQL literal, which keeps the
            // text '12' apart from the number 12. Long values are cut to 60 characters.
            QSqlQuery first(db);
            first.exec(u"SELECT rowid, quote(%1) FROM %2 WHERE %3 LIMIT 1"_s.arg(
                data::quoteIdentifier(checked[i]->name), table, conditions[i]));
            // If this query yields no row, as can happen in a damaged file, the count is still
            // reported, without a place.
            const bool shown = first.next();
            lines << u"%1.%2: %3 value(s) %4%5"_s.arg(t.fileName, checked[i]->name)
                         .arg(count)
                         .arg(foreignValue(*checked[i], legacyMoney).second,
                              shown ? u", first at rowid %1: %2"_s.arg(first.value(0).toString(),
                                                                       first.value(1).toString().left(60))
                                    : QString());
        }
    }
    return lines;
}

} // namespace

// Returns 0 when no pass found a problem, 1 when any did and 2 for a wrong command line. The
// verdict "ok" goes to `out`, the problem list to `err`.
int checkCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 1) {
        err << Usage;
        return 2;
    }
    // The check only reads: an old file is neither upgraded nor mended here.
    data::Database db(u"kestrel-cli-check"_s);
    db.setPath(args[0]);
    db.setReadOnlyRequested(true);
    // This stands outside part(): without an open database there is nothing to check, so an Error
    // here goes up to run() and ends the command with one line.
    db.open();
    QStringList problems;
    // A damaged file can fail any of the checks part way: what each found is reported.
    const auto part = [&](const auto& check) {
        // Only Error is held back here, so that the next pass still runs; its message joins the
        // problems and makes the exit code 1. Anything else, such as std::bad_alloc, leaves the
        // command.
        try {
            check();
        } catch (const Error& e) {
            problems << e.message();
        }
    };
    if (db.isServer()) {
        // The server keeps its own files whole; the version was checked on connecting.
        part([&] {
            for (const QString& m : data::missingSchemaItems(db.sql()))
                problems << u"missing: "_s + m;
        });
        part([&] { problems << pgForeignValues(db.sql()); });
    } else {
        part([&] { problems << integrityProblems(db.sql()); });
        part([&] {
            const int version = data::storedSchemaVersion(db.sql());
            // An older schema is a note and not a problem: by itself it leaves the exit code at 0.
            // The search for missing tables and fields is skipped then, because it would report
            // everything that the upgrade has yet to add.
            if (version < data::schemaVersion()) {
                out << "note: schema version " << version << " of " << data::schemaVersion();
                // Read as it is, it prints and reads; but no program can bring it up to date where it is.
                if (const QString cause = data::Database::unwritableCause(db.file()); !cause.isEmpty())
                    out << "; the file cannot be written (" << cause
                        << "): it is read as it is, and it needs an upgrade that only a writable copy can get"
                           " (copy the folder to a writable place and open the copy)\n";
                else
                    out << "; the program upgrades the file when it opens it for writing\n";
            } else
                for (const QString& m : data::missingSchemaItems(db.sql()))
                    problems << u"missing: "_s + m;
        });
        // Whether amounts are still REAL is asked of the file itself, so that a file awaiting the
        // money upgrade does not have its amounts reported as foreign.
        part([&] { problems << foreignValues(db.sql(), data::needsMoneyUpgrade(db.sql())); });
    }
    // Runs for both kinds of database, after their separate checks.
    part([&] { problems << data::staleFoldedKeys(db.sql()); });
    if (problems.isEmpty()) {
        out << "ok: " << db.file() << ": integrity, all " << data::schemaTables().size()
            << " tables with their fields and indexes, and the values of every field\n";
        return 0;
    }
    err << "problems in " << db.file() << ":\n";
    for (const QString& m : problems)
        err << "  " << m << "\n";
    return 1;
}

int generateCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.isEmpty()) {
        err << Usage;
        return 2;
    }
    // The generator writes the SQLite file directly, for speed.
    if (data::isConnectionString(args[0])) {
        err << "kestrel-cli: generate makes an SQLite database in a folder, not one on a server\n";
        return 2;
    }
    // An option that is not given keeps the value GeneratorOptions starts with. The options may
    // come in any order, and the last one wins when repeated.
    data::GeneratorOptions o;
    // Options are read as pairs from the word after the folder, hence the step of 2. The value is
    // tested before the name, so an unknown option without a valid number is reported as a bad
    // value and not as an unknown option.
    for (int i = 1; i < args.size(); i += 2) {
        qint64 v = 0;
        if (i + 1 >= args.size() || !readCount(args[i + 1], v)) {
            err << "bad value for " << args[i] << "\n" << Usage;
            return 2;
        }
        if (args[i] == u"--orders"_s)
            o.orders = int(v);
        else if (args[i] == u"--enterprises"_s)
            o.enterprises = int(v);
        else if (args[i] == u"--banks"_s)
            o.banks = int(v);
        else if (args[i] == u"--seed"_s)
            o.seed = std::uint64_t(v);
        else {
            err << "unknown option " << args[i] << "\n" << Usage;
            return 2;
        }
    }
    // The clock starts after the arguments are read, so the time printed is that of the generation
    // alone.
    QElapsedTimer t;
    t.start();
    data::generateDatabase(args[0], o);
    out << "generated " << countedEnglish(o.orders, u"order"_s, u"orders"_s) << ", "
        << countedEnglish(o.enterprises, u"enterprise"_s, u"enterprises"_s) << ", "
        << countedEnglish(o.banks, u"bank"_s, u"banks"_s) << " in " << data::Database::fileIn(args[0]) << " ("
        << t.elapsed() << " ms)\n";
    return 0;
}

// Returns the process exit code: 0 for --help and --version, 2 for an absent or unknown command,
// otherwise what the command itself returned, or 1 when it threw.
int run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.isEmpty()) {
        err << Usage;
        return 2;
    }
    const QString cmd = args[0];
    const QStringList rest = args.mid(1);
    if (cmd == u"--help"_s || cmd == u"-h"_s) {
        out << Help << Usage;
        return 0;
    }
    if (cmd == u"--version"_s || cmd == u"-V"_s) {
        out << "kestrel-cli " << KESTREL_VERSION << "\n";
        return 0;
    }
    // The handlers cover the dispatch, so a command can let an Error pass through instead of
    // printing it. Each match returns at once; a new command needs its line in this chain and in
    // both texts above.
    try {
        if (cmd == u"init"_s)
            return initWithClassifiers(rest, out, err);
        if (cmd == u"export"_s)
            return exportCommand(rest, out, err);
        if (cmd == u"import"_s)
            return importCommand(rest, out, err);
        if (cmd == u"check-orders"_s)
            return checkOrdersCommand(rest, out, err);
        if (cmd == u"import-banks"_s)
            return importBanksCommand(rest, out, err);
        if (cmd == u"seed-classifiers"_s)
            return seedClassifiersCommand(rest, out, err);
        if (cmd == u"check"_s)
            return checkCommand(rest, out, err);
        if (cmd == u"from-qr"_s)
            return fromQrCommand(rest, out, err);
        if (cmd == u"generate"_s)
            return generateCommand(rest, out, err);
        if (cmd == u"spell"_s)
            return spellCommand(rest, out, err);
        if (cmd == u"print"_s)
            return printCommand(rest, out, err);
        if (cmd == u"script"_s)
            return scriptCommand(rest, out, err);
    } catch (const Error& e) {
        err << "kestrel-cli: " << e.message() << "\n";
        return 1;
    } catch (const std::bad_alloc&) {
        // Input is bounded where it is read; this is the last word of a command that still ran out.
        err << "kestrel-cli: " << u"недостаточно памяти для этой команды"_s << "\n";
        return 1;
    }
    // Reached when no name in the chain matched, since both handlers return.
    err << "unknown command " << cmd << "\n" << Usage;
    return 2;
}

} // namespace kestrel::cli
