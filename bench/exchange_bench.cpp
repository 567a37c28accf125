// The bank exchange: loading a BIC directory of 10,000 banks into an empty bank table (parse, compare,
// insert, in one transaction that each run rolls back; and the same without the parse), against
// plain SQLite inserting the same rows;
// exporting 1,000 stored orders to the exchange file, against reading the same rows; and exporting
// a period of about 100,000 orders of the benchmark database to a file, against a plain writer that
// reads the same rows and writes every column as a "Name=value" line in windows-1251. Ratios in the
// "x_baseline" counter; "rss_growth_mb" is how much the process's peak memory grew in the export.

#include "BenchSupport.h"
#include "BenchTiming.h"
#include "data/Database.h"
#include "data/Statement.h"
#include "exchange/BankDirectory.h"
#include "exchange/OrderExchange.h"
#include "tools/Generator.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sqlite3.h>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

using namespace kestrel;

namespace {

using bench::reportRatio;
using bench::Stopwatch;

// ExportedOrders has to stay within the 2,000 orders that database() generates.
constexpr int Banks = 10000, ExportedOrders = 1000;
// Nanoseconds per iteration, written by the baseline benchmarks and read by the ones measured
// against them. While a value is still 0, reportRatio adds no "x_baseline" counter.
double g_insertBaselineNs = 0, g_readBaselineNs = 0;

// A database of 2,000 orders, generated once, connected as the program's database.
data::Database& database()
{
    // Declared before db, so it is destroyed after it: the folder is removed only once the
    // database object is gone.
    static QTemporaryDir dir;
    static std::unique_ptr<data::Database> db = [] {
        const QString folder = dir.path() + u"/db"_s;
        data::generateDatabase(folder, data::GeneratorOptions{2000, 200, 50, 1});
        auto d = std::make_unique<data::Database>();
        d->setPath(folder);
        d->open();
        return d;
    }();
    return *db;
}

// Builds the directory in memory, one entry per bank, encoded as its XML declaration says.
QByteArray directoryXml()
{
    QString xml = u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<ED807 xmlns=\"urn:cbr-ru:ed:v2.0\" "
                  "InfoTypeCode=\"FIRR\">\n"_s;
    // The padding gives each number its full length: for i = 42 the BIC is 040000042 (9 digits)
    // and the account 30101810000000000042 (20 digits). Both are unique per bank, while the town
    // names repeat after 300.
    for (int i = 0; i < Banks; ++i)
        xml += u"<BICDirectoryEntry BIC=\"04%1\"><ParticipantInfo NameP=\"АО &quot;Банк номер %2&quot;\" "
               "Tnp=\"г\" Nnp=\"Город%3\" PtType=\"20\" ParticipantStatus=\"PSAC\"/><Accounts "
               "Account=\"30101810%4\" RegulationAccountType=\"CRSA\" AccountStatus=\"ACAC\"/>"
               "</BICDirectoryEntry>\n"_s.arg(i, 7, 10, QLatin1Char('0'))
                   .arg(i)
                   .arg(i % 300)
                   .arg(i, 12, 10, QLatin1Char('0'));
    xml += u"</ED807>\n"_s;
    QStringEncoder e("windows-1251");
    return e(xml);
}

// Parsing and opening the database come before the stopwatch starts, so the figure holds only the
// SQL work. The bound values come from the parsed directory, so the rows match those the exchange
// code stores.
void InsertBaseline(benchmark::State& state)
{
    const exchange::BankDirectory dir = exchange::parseBankDirectory(directoryXml(), QDate(2025, 1, 15));
    sqlite3* db = data::sqliteHandle(database().sql());
    Stopwatch watch;
    for (auto _ : state) {
        // Delete and inserts share one transaction, and the ROLLBACK below brings the old rows
        // back, so every iteration starts from the same table.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "DELETE FROM BANK", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO BANK (Name, BIK, KorAcc) VALUES (?, ?, ?)", -1, &st, nullptr);
        for (const auto& b : dir.banks) {
            const QByteArray name = exchange::bankRowName(b, 100).toUtf8(), bik = b.bik.toUtf8(),
                             kor = b.corrAccount.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text. The byte arrays die at the end of each
            // pass, while the statement keeps its bindings across sqlite3_reset. Lengths are in
            // UTF-8 bytes, not characters.
            sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, bik.constData(), int(bik.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, kor.constData(), int(kor.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    g_insertBaselineNs = watch.perIteration(state);
}

// The XML is built once outside the loop and parsed inside it, so the ratio sets parse, compare
// and insert against the bare inserts.
void LoadBankDirectory(benchmark::State& state)
{
    const QByteArray xml = directoryXml();
    data::Database& db = database();
    Stopwatch watch;
    for (auto _ : state) {
        data::Transaction tx(db.sql());
        // Emptying the table inside the transaction makes each bank a new one, which the check on
        // the added count relies on.
        data::execSql(data::rawHandle(db.sql()), u"DELETE FROM BANK"_s);
        const exchange::BankLoadReport r = exchange::loadBankDirectory(
            data::rawHandle(db.sql()), exchange::parseBankDirectory(xml, QDate(2025, 1, 15)));
        if (r.added != Banks)
            state.SkipWithError("not every bank was added");
        // no commit: the run leaves the table as it was
    }
    reportRatio(state, watch.perIteration(state), g_insertBaselineNs);
}

// The same without the parse, as the baseline is timed: what storing a parsed directory costs.
void StoreBankDirectory(benchmark::State& state)
{
    const exchange::BankDirectory dir = exchange::parseBankDirectory(directoryXml(), QDate(2025, 1, 15));
    data::Database& db = database();
    Stopwatch watch;
    for (auto _ : state) {
        data::Transaction tx(db.sql());
        data::execSql(data::rawHandle(db.sql()), u"DELETE FROM BANK"_s);
        if (exchange::loadBankDirectory(data::rawHandle(db.sql()), dir).added != Banks)
            state.SkipWithError("not every bank was added");
    }
    // Same baseline as LoadBankDirectory, so the difference between the two ratios is the cost of
    // the parse.
    reportRatio(state, watch.perIteration(state), g_insertBaselineNs);
}

// The ids 1 to 1,000. ReadBaseline and ExportOrders both build this list inside their timed loops,
// so its cost falls on both.
QList<int> exportedIds()
{
    QList<int> ids;
    for (int i = 1; i <= ExportedOrders; ++i)
        ids << i;
    return ids;
}

void ReadBaseline(benchmark::State& state)
{
    sqlite3* db = data::sqliteHandle(database().sql());
    Stopwatch watch;
    for (auto _ : state) {
        qsizetype bytes = 0;
        // Prepared once per iteration, then bound and reset for each id: 1,000 single-row lookups,
        // not one range scan.
        data::Statement st(db, u"SELECT * FROM PLAT WHERE ID = ?"_s);
        for (int id : exportedIds()) {
            st.bind({id});
            while (st.step())
                for (int c = 0; c < st.columnCount(); ++c)
                    bytes += st.column(c, data::FieldType::String).toString().size();
            st.reset();
        }
        benchmark::DoNotOptimize(bytes);
    }
    g_readBaselineNs = watch.perIteration(state);
}

// A new OrderExport per iteration keeps orders from piling up between runs. The file is built in
// memory only, so no disk time enters the ratio.
void ExportOrders(benchmark::State& state)
{
    data::Database& db = database();
    Stopwatch watch;
    for (auto _ : state) {
        exchange::OrderExport out({});
        exchange::forEachOrder(db, exportedIds(), [&out](const exchange::StoredOrder& o) { out.add(o); });
        const QByteArray file = out.bytes();
        benchmark::DoNotOptimize(file.size());
    }
    reportRatio(state, watch.perIteration(state), g_readBaselineNs);
}

// About 100,000 orders of the benchmark database (it spreads 1,000,000 over six years).
const QDate PeriodFrom(2024, 1, 1), PeriodTo(2024, 8, 4);
double g_writeBaselineNs = 0;

// The large database, opened on first use beside the small one of database(). The bench:: prefix
// below is needed, since the bare name would mean this function.
data::Database& benchDatabase()
{
    static std::unique_ptr<data::Database> db = [] {
        auto d = std::make_unique<data::Database>(u"exchange-bench-large"_s);
        d->setPath(bench::benchDatabase());
        d->open();
        return d;
    }();
    return *db;
}

QString exportFile()
{
    static QTemporaryDir dir;
    return dir.path() + u"/to_bank.txt"_s;
}

// ru_maxrss is in kilobytes on Linux, hence the division by 1024. It is a high-water mark for the
// whole process and never falls.
double peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

void PlainWriterBaseline(benchmark::State& state)
{
    sqlite3* db = data::sqliteHandle(benchDatabase().sql());
    Stopwatch watch;
    for (auto _ : state) {
        QFile out(exportFile());
        out.open(QIODevice::WriteOnly);
        QStringEncoder e("windows-1251");
        data::Statement st(db,
                           u"SELECT p.*, k.PK_Name FROM PLAT p LEFT JOIN PlatKind k ON k.PK_ID = p.PlatKind "
                           u"WHERE p.Date BETWEEN ? AND ? ORDER BY p.Date, p.No, p.ID"_s);
        // BETWEEN includes both ends, 217 days; 1,000,000 orders over some 2,190 days come to
        // about 99,000 rows.
        st.bind({PeriodFrom.toString(Qt::ISODate), PeriodTo.toString(Qt::ISODate)});
        QStringList names;
        int rows = 0;
        while (st.step()) {
            // Column names are fetched on the first row only and reused for the rest.
            if (names.isEmpty())
                for (int c = 0; c < st.columnCount(); ++c)
                    names << st.columnName(c);
            QString text = u"СекцияДокумент=Платежное поручение\r\n"_s;
            for (int c = 0; c < st.columnCount(); ++c)
                text += names[c] + u'=' + st.column(c, data::FieldType::String).toString() + u"\r\n"_s;
            text += u"КонецДокумента\r\n"_s;
            // Each order is encoded and written by itself, so only one row's text is held at a
            // time.
            out.write(e(text));
            ++rows;
        }
        out.close();
        state.counters["orders"] = rows;
    }
    g_writeBaselineNs = watch.perIteration(state);
}

void ExportPeriod(benchmark::State& state)
{
    data::Database& db = benchDatabase();
    // Taken after the database is open, so opening it does not count. An export that stays below
    // an earlier peak, such as 250 MB after 300 MB, reports a growth of 0.
    const double rssBefore = peakRssMb();
    Stopwatch watch;
    for (auto _ : state) {
        exchange::ExportOptions options;
        // The rows are chosen by the dates given to forEachOrderBetween, so these options must
        // name the same period.
        options.from = PeriodFrom;
        options.to = PeriodTo;
        exchange::OrderExport out(options);
        exchange::forEachOrderBetween(db, PeriodFrom, PeriodTo,
                                      [&out](const exchange::StoredOrder& o) { out.add(o); });
        out.writeTo(exportFile());
        state.counters["orders"] = out.count();
    }
    reportRatio(state, watch.perIteration(state), g_writeBaselineNs);
    state.counters["rss_growth_mb"] = peakRssMb() - rssBefore;
}

} // namespace

// Benchmarks run in the order registered, so each baseline must stand before those that divide by
// it.
BENCHMARK(InsertBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadBankDirectory)->Unit(benchmark::kMillisecond);
BENCHMARK(StoreBankDirectory)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportOrders)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainWriterBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ExportPeriod)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Takes the library's own flags out of argv. A filter that leaves out a baseline also removes
    // the ratios that depend on it.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
