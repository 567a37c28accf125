// Storage engine against plain SQLite statements on the same file, in the same run.
// The database (1,000,000 orders, 100,000 enterprises, 10,000 banks) is generated once.
// With KESTREL_BENCH_PG naming a server database holding the same rows (kestrel-cli migrate copies
// them there), the engine runs on the server and plain libpq, doing the same reads, is the baseline.
// Ends with one line per operation: name median_us ratio_to_sqlite (or ratio_to_libpq).

#include "BenchSupport.h"
#include "PgPlain.h"
#include "data/Engine.h"
#include "tools/Generator.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <random>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

using namespace kestrel;
using namespace kestrel::data;

namespace {

using bench::Banks, bench::Enterprises, bench::Orders;
// A folder of the generated database, or the server's name when one is given; the engine takes
// either through setPath.
QString g_folder;
// Opened by main when no server is named and null otherwise; the sqlite_ measures prepare their
// statements on it, so it must be open before they run.
sqlite3* g_raw = nullptr;
std::unique_ptr<Database> g_db;
std::unique_ptr<bench::PgPlain> g_pg; // on a server: the baseline's own connection

// Resident memory of this process in KB, from the second number in statm, which counts pages. Each
// page is taken as 4 KB, so 2,560 pages give 10,240. An unreadable file gives 0.
long residentKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

// Owns one prepared statement on g_raw. Each measure's statements end with its scope, which
// matters at the end of main: sqlite3_close refuses to close while a statement is still
// unfinalized.
struct Stmt
{
    explicit Stmt(const char* sql) { sqlite3_prepare_v2(g_raw, sql, -1, &s, nullptr); }
    ~Stmt() { sqlite3_finalize(s); }
    sqlite3_stmt* s = nullptr;
};

// Steps a statement to its end, reading every column as the engine does.
int drain(sqlite3_stmt* s)
{
    int rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++rows;
        // Asking for text makes SQLite convert numbers too, so each column costs a read and, where
        // needed, a conversion.
        for (int c = 0, n = sqlite3_column_count(s); c < n; ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(s, c));
    }
    // The reset lets the caller bind new values and run the statement again, and it ends the read
    // on a file that the engine's connection uses as well. Bound values survive it.
    sqlite3_reset(s);
    return rows;
}

// The fixed seed gives the same sequence in each run of the program. The measures share the
// generator, so the ids one of them draws depend on what ran before it.
std::mt19937 g_rng(42);
int randomId(int max)
{
    // Both ends are included: 1 to max.
    return std::uniform_int_distribution<int>(1, max)(g_rng);
}

const QStringList Prefixes{u"вос"_s, u"Аль"_s, u"кед"_s, u"СИБ"_s, u"пол"_s, u"Юпи"_s, u"нев"_s, u"ТИТ"_s};

// ---- opening the orders cursor
void kestrel_open_cursor(benchmark::State& st)
{
    for (auto _ : st) {
        Table t(u"PLAT.DB"_s);
        t.open();
        benchmark::DoNotOptimize(t.fieldByName(u"No"_s).value());
    }
}
// Both statements are prepared inside the loop, so the time includes parsing them, as the engine's
// side creates and opens a new Table each time.
void sqlite_open_cursor(benchmark::State& st)
{
    for (auto _ : st) {
        Stmt info("PRAGMA table_info(\"PLAT\")");
        drain(info.s);
        Stmt first("SELECT rowid, * FROM PLAT ORDER BY rowid LIMIT 1");
        drain(first.s);
    }
}

// ---- First / Last
void kestrel_first(benchmark::State& st)
{
    Table t(u"PLAT"_s);
    t.open();
    for (auto _ : st) {
        t.last(); // so that First has to read
        t.first();
        benchmark::DoNotOptimize(t.fieldByName(u"ID"_s).value());
    }
}
// Reads the last row and then the first, because the engine's measure also times both moves.
void sqlite_first(benchmark::State& st)
{
    Stmt a("SELECT rowid, * FROM PLAT ORDER BY rowid DESC LIMIT 1");
    Stmt b("SELECT rowid, * FROM PLAT ORDER BY rowid LIMIT 1");
    for (auto _ : st) {
        drain(a.s);
        drain(b.s);
    }
}
void kestrel_last(benchmark::State& st)
{
    Table t(u"PLAT"_s);
    t.open();
    for (auto _ : st) {
        t.first();
        t.last();
        benchmark::DoNotOptimize(t.fieldByName(u"ID"_s).value());
    }
}
// Moving to the first row and then to the last costs the same two reads as sqlite_first, so the
// pair is shared.
void sqlite_last(benchmark::State& st)
{
    sqlite_first(st);
}

// ---- Next / Prior, from random places
void kestrel_next(benchmark::State& st)
{
    Table t(u"PLAT"_s);
    t.open();
    for (auto _ : st) {
        st.PauseTiming();
        // Starting no later than 999,900 leaves a hundred rows ahead, so next() does not run into
        // the end of the table. The search for the start is not timed.
        t.findKey(randomId(Orders - 100));
        st.ResumeTiming();
        for (int i = 0; i < 100; ++i)
            t.next();
    }
    // Feeds the items-per-second figure on the console; the time per row in the closing table
    // comes from the division in MedianCollector.
    st.SetItemsProcessed(st.iterations() * 100);
}
void sqlite_next(benchmark::State& st)
{
    // One statement stepped a hundred rows on.
    Stmt s("SELECT rowid, * FROM PLAT WHERE rowid > ? ORDER BY rowid LIMIT 100");
    for (auto _ : st) {
        st.PauseTiming();
        const int id = randomId(Orders - 100);
        st.ResumeTiming();
        // The strict comparison begins with the row after the start, just as the first next()
        // does. Binding is allowed here because drain left the statement reset.
        sqlite3_bind_int(s.s, 1, id);
        drain(s.s);
    }
    st.SetItemsProcessed(st.iterations() * 100);
}
void kestrel_prior(benchmark::State& st)
{
    Table t(u"PLAT"_s);
    t.open();
    for (auto _ : st) {
        st.PauseTiming();
        // Gives 101 to 999,900. From 101, a hundred steps back end at row 1, so prior() does not
        // run past the beginning.
        t.findKey(randomId(Orders - 200) + 100);
        st.ResumeTiming();
        for (int i = 0; i < 100; ++i)
            t.prior();
    }
    st.SetItemsProcessed(st.iterations() * 100);
}
void sqlite_prior(benchmark::State& st)
{
    Stmt s("SELECT rowid, * FROM PLAT WHERE rowid < ? ORDER BY rowid DESC LIMIT 100");
    for (auto _ : st) {
        st.PauseTiming();
        const int id = randomId(Orders - 200) + 100;
        st.ResumeTiming();
        sqlite3_bind_int(s.s, 1, id);
        drain(s.s);
    }
    st.SetItemsProcessed(st.iterations() * 100);
}

// ---- find by ID
void kestrel_find_id(benchmark::State& st)
{
    Table t(u"PLAT"_s);
    t.open();
    for (auto _ : st)
        benchmark::DoNotOptimize(t.findKey(randomId(Orders)));
}
void sqlite_find_id(benchmark::State& st)
{
    // Searches by the ID column, not by rowid, since the engine's findKey is also given an ID.
    Stmt s("SELECT rowid, * FROM PLAT WHERE \"ID\" = ? LIMIT 1");
    for (auto _ : st) {
        sqlite3_bind_int(s.s, 1, randomId(Orders));
        drain(s.s);
    }
}

// ---- append + post (each a durable transaction)
void kestrel_append_post(benchmark::State& st)
{
    Table t(u"PLAT"_s);
    t.open();
    t.last();
    for (auto _ : st) {
        t.append();
        t.fieldByName(u"No"_s).setValue(1);
        t.fieldByName(u"SrcShortName"_s).setValue(u"Восток"_s);
        t.fieldByName(u"Total"_s).setValue(1234.56);
        t.post();
    }
}
void sqlite_append_post(benchmark::State& st)
{
    // 12345600 is the 1234.56 of the engine's measure times 10,000, the scale of the stored
    // column. Change the two together.
    Stmt ins("INSERT INTO PLAT (No, SrcShortName, Total) VALUES (1, 'Восток', 12345600)");
    Stmt begin("BEGIN"), commit("COMMIT");
    Stmt reread("SELECT rowid, * FROM PLAT WHERE rowid = ?");
    for (auto _ : st) {
        drain(begin.s);
        drain(ins.s);
        drain(commit.s);
        // The id of the last insert is kept per connection and outlives the commit, so the new row
        // can be read back by it.
        sqlite3_bind_int64(reread.s, 1, sqlite3_last_insert_rowid(g_raw));
        drain(reread.s);
    }
}

// ---- the last order of one payer
void kestrel_payer_last(benchmark::State& st)
{
    // A new query with the payer's number written into its text each time, so parsing is part of
    // the measure; the SQLite baseline does the same.
    for (auto _ : st) {
        Query q;
        q.setSql(u"SELECT * FROM Plat WHERE Src="_s + QString::number(randomId(Enterprises)));
        q.open();
        q.last();
        benchmark::DoNotOptimize(q.fieldByName(u"No"_s).asInteger());
    }
}
// Steps through all of the payer's orders to reach the last one, instead of asking SQLite for a
// single row in descending order.
void sqlite_payer_last(benchmark::State& st)
{
    for (auto _ : st) {
        const QByteArray sql = "SELECT * FROM Plat WHERE Src=" + QByteArray::number(randomId(Enterprises));
        Stmt s(sql.constData());
        drain(s.s);
    }
}

// ---- typing the first letters of a short name
void kestrel_prefix_locate(benchmark::State& st)
{
    Table t(u"Enterprise.DB"_s);
    t.setFilterField(u"IsSrc"_s);
    t.open();
    size_t i = 0;
    for (auto _ : st) {
        const QString p = Prefixes[int(i++ % Prefixes.size())];
        benchmark::DoNotOptimize(t.locate(u"ShortName"_s, p, LocateOptions{true, true, true}));
    }
}
void sqlite_prefix_locate(benchmark::State& st)
{
    // The same search by hand: a range of the folded key's index.
    Stmt s("SELECT rowid, * FROM Enterprise WHERE \"IsSrc\" = 1 AND \"ShortName_fold\" >= ? AND "
           "\"ShortName_fold\" < ? ORDER BY \"ShortName_fold\", rowid LIMIT 1");
    size_t i = 0;
    for (auto _ : st) {
        const QByteArray p = foldCase(Prefixes[int(i++ % Prefixes.size())]).toUtf8();
        // U+10FFFF is the highest code point, so the range from the prefix up to the prefix
        // followed by it holds the strings that begin with the prefix. Both bounds are folded
        // because the indexed column is.
        const QByteArray hi = p + QString::fromUcs4(U"\U0010FFFF", 1).toUtf8();
        sqlite3_bind_text(s.s, 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
        // SQLITE_TRANSIENT makes SQLite copy the bytes. The arrays die at the end of each pass,
        // while the statement keeps its bindings until the next one.
        sqlite3_bind_text(s.s, 2, hi.constData(), int(hi.size()), SQLITE_TRANSIENT);
        drain(s.s);
    }
}

// ---- the same reads through plain libpq, on a server

// Without a server the libpq baselines have nothing to read.
bool noServer(benchmark::State& st)
{
    // Marks the measure as skipped. The caller must still return at once, before it touches g_pg,
    // which is null here.
    if (!g_pg)
        st.SkipWithError("no server database (KESTREL_BENCH_PG)");
    return !g_pg;
}

void pg_open_cursor(benchmark::State& st)
{
    if (noServer(st))
        return;
    // The last argument is the number of $n placeholders in the statement. Unlike the SQLite
    // baseline, preparation stays outside the loop and is not timed.
    g_pg->prepare("columns",
                  "SELECT ordinal_position::int, column_name::text, upper(data_type::text) FROM "
                  "information_schema.columns WHERE table_schema = current_schema() AND table_name = 'PLAT' "
                  "ORDER BY ordinal_position",
                  0);
    g_pg->prepare("first", "SELECT rowid, * FROM \"PLAT\" ORDER BY rowid LIMIT 1", 0);
    for (auto _ : st) {
        g_pg->run("columns");
        g_pg->run("first");
    }
}
void pg_first(benchmark::State& st)
{
    if (noServer(st))
        return;
    g_pg->prepare("last", "SELECT rowid, * FROM \"PLAT\" ORDER BY rowid DESC LIMIT 1", 0);
    // pg_open_cursor prepares the same name on the same connection, so keep the two texts
    // identical. The quotes matter too: PostgreSQL folds unquoted names to lower case.
    g_pg->prepare("first", "SELECT rowid, * FROM \"PLAT\" ORDER BY rowid LIMIT 1", 0);
    for (auto _ : st) {
        g_pg->run("last");
        g_pg->run("first");
    }
}
void pg_last(benchmark::State& st)
{
    pg_first(st);
}
void pg_next(benchmark::State& st)
{
    if (noServer(st))
        return;
    g_pg->prepare("next", "SELECT rowid, * FROM \"PLAT\" WHERE rowid > $1 ORDER BY rowid LIMIT 100", 1);
    for (auto _ : st) {
        st.PauseTiming();
        const QByteArray id = QByteArray::number(randomId(Orders - 100));
        st.ResumeTiming();
        g_pg->run("next", {id});
    }
    st.SetItemsProcessed(st.iterations() * 100);
}
void pg_prior(benchmark::State& st)
{
    if (noServer(st))
        return;
    g_pg->prepare("prior", "SELECT rowid, * FROM \"PLAT\" WHERE rowid < $1 ORDER BY rowid DESC LIMIT 100", 1);
    for (auto _ : st) {
        st.PauseTiming();
        const QByteArray id = QByteArray::number(randomId(Orders - 200) + 100);
        st.ResumeTiming();
        g_pg->run("prior", {id});
    }
    st.SetItemsProcessed(st.iterations() * 100);
}
void pg_find_id(benchmark::State& st)
{
    if (noServer(st))
        return;
    g_pg->prepare("find", "SELECT rowid, * FROM \"PLAT\" WHERE \"ID\" = $1 LIMIT 1", 1);
    for (auto _ : st)
        g_pg->run("find", {QByteArray::number(randomId(Orders))});
}
void pg_append_post(benchmark::State& st)
{
    if (noServer(st))
        return;
    // RETURNING hands back the new row's id with the insert, which saves a separate query for it.
    g_pg->prepare("insert",
                  "INSERT INTO \"PLAT\" (\"No\", \"SrcShortName\", \"Total\") VALUES (1, 'Восток', 12345600) "
                  "RETURNING rowid",
                  0);
    g_pg->prepare("reread", "SELECT rowid, * FROM \"PLAT\" WHERE rowid = $1", 1);
    for (auto _ : st) {
        g_pg->exec("BEGIN");
        // Called directly because the result is needed here. The id is copied into the QByteArray
        // before PQclear frees the memory it points to; if no row came back, "0" is used.
        PGresult* r = PQexecPrepared(g_pg->conn(), "insert", 0, nullptr, nullptr, nullptr, 0);
        const QByteArray rowid(PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "0");
        PQclear(r);
        g_pg->exec("COMMIT");
        g_pg->run("reread", {rowid});
    }
}
void pg_payer_last(benchmark::State& st)
{
    if (noServer(st))
        return;
    // The payer is a parameter of a statement prepared once, so parsing is not timed here as it is
    // in the other two payer_last measures.
    g_pg->prepare("payer", "SELECT * FROM \"PLAT\" WHERE \"Src\" = $1 ORDER BY rowid", 1);
    for (auto _ : st)
        g_pg->run("payer", {QByteArray::number(randomId(Enterprises))});
}
void pg_prefix_locate(benchmark::State& st)
{
    if (noServer(st))
        return;
    // PostgreSQL sorts nulls last by default and SQLite first. The range already leaves nulls out,
    // so NULLS FIRST does not change the row found, but an index can supply the order only if its
    // null placement agrees.
    g_pg->prepare("prefix",
                  "SELECT rowid, * FROM \"Enterprise\" WHERE \"IsSrc\" = 1 AND \"ShortName_fold\" >= $1 AND "
                  "\"ShortName_fold\" < $2 ORDER BY \"ShortName_fold\" NULLS FIRST, rowid LIMIT 1",
                  2);
    size_t i = 0;
    for (auto _ : st) {
        const QByteArray p = foldCase(Prefixes[int(i++ % Prefixes.size())]).toUtf8();
        g_pg->run("prefix", {p, p + QString::fromUcs4(U"\U0010FFFF", 1).toUtf8()});
    }
}

// The names after the kestrel_, sqlite_ or pg_ prefix, in the order of the closing table. A new
// operation needs an entry here and a KESTREL_PAIR; without the entry it runs but is missing from
// the table.
const char* const Operations[] = {"open_cursor", "first",       "last",       "next",         "prior",
                                  "find_id",     "append_post", "payer_last", "prefix_locate"};

// Prints as the console reporter does and keeps the medians, which main looks up by function name
// after the run.
class MedianCollector : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> medians; // per operation, microseconds per item
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // With repetitions the library also reports other aggregates, such as the mean and the
            // deviation; these are passed over.
            if (r.aggregate_name != "median")
                continue;
            std::string name = r.run_name.function_name;
            // Time per iteration in the unit the measure was registered with, here microseconds.
            double perItem = r.GetAdjustedRealTime();
            // One iteration of these covers 100 rows: 250 µs becomes 2.5 per row. The test looks
            // for the word anywhere in the name, so a new operation containing "next" or "prior"
            // would be divided too.
            if (name.find("next") != std::string::npos || name.find("prior") != std::string::npos)
                perItem /= 100.0;
            medians[name] = perItem;
        }
    }
};

} // namespace

// Registers the three measures of one operation, so functions with all three prefixes must exist.
// The last line has no semicolon; the place of use supplies it.
#define KESTREL_PAIR(op)                                                                                     \
    BENCHMARK(kestrel_##op)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);      \
    BENCHMARK(sqlite_##op)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);       \
    BENCHMARK(pg_##op)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true)

KESTREL_PAIR(open_cursor);
KESTREL_PAIR(first);
KESTREL_PAIR(last);
KESTREL_PAIR(next);
KESTREL_PAIR(prior);
KESTREL_PAIR(find_id);
// Leaves new rows past id 1,000,000 in the table until main deletes them. The random ids of the
// other measures stay within the generated rows.
KESTREL_PAIR(append_post);
KESTREL_PAIR(payer_last);
KESTREL_PAIR(prefix_locate);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString server = bench::benchServer();
    g_folder = server.isEmpty() ? bench::benchDatabase() : server;
    // Taken before the engine exists, so the growth covers opening the database as well as the
    // cursor and its move to the last row.
    const long before = residentKb();
    g_db = std::make_unique<Database>();
    g_db->setPath(g_folder);
    g_db->open();
    long growth = 0;
    {
        Table t(u"PLAT.DB"_s);
        t.open();
        t.last();
        // Read while the table is still open, so that what the cursor holds is counted.
        growth = residentKb() - before;
    }
    if (!server.isEmpty()) {
        g_pg = std::make_unique<bench::PgPlain>(server);
        if (!g_pg->ok())
            return 1;
    } else {
        // Without the CREATE flag a missing file is an error, rather than a new empty database to
        // measure against.
        if (sqlite3_open_v2(Database::fileIn(g_folder).toUtf8().constData(), &g_raw, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK)
            return 1;
        // Makes each commit of the baseline wait for the disk, so that its appends are durable as
        // well. The setting belongs to this connection.
        sqlite3_exec(g_raw, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    }
    const char* const baseline = server.isEmpty() ? "sqlite" : "pg";

    // Only the pairs of the engine in use, unless a filter is given.
    std::vector<char*> args(argv, argv + argc);
    // With SQLite this gives ^(kestrel|sqlite)_, which leaves out the pg_ measures. The string
    // must outlive Initialize, which gets a pointer into it.
    std::string filter = std::string("--benchmark_filter=^(kestrel|") + baseline + ")_";
    bool filtered = false;
    // rfind with position 0 matches at the start of the argument and nowhere else.
    for (int i = 1; i < argc; ++i)
        filtered = filtered || std::string(argv[i]).rfind("--benchmark_filter", 0) == 0;
    if (!filtered)
        args.push_back(filter.data());
    // Initialize takes the count by reference and lowers it as it removes the flags it knows,
    // hence a variable of its own.
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    MedianCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Keep the database as it was for the next run.
    if (g_pg) {
        // The bound equals the number of generated orders, so this removes the rows of both append
        // measures and must change if that number does.
        g_pg->exec("DELETE FROM \"PLAT\" WHERE rowid > 1000000");
        g_pg.reset();
    } else {
        sqlite3_exec(g_raw, "DELETE FROM PLAT WHERE rowid > 1000000", nullptr, nullptr, nullptr);
        sqlite3_close(g_raw);
    }
    // Closes the database while the application object still exists; as a global it would
    // otherwise be destroyed after main returns.
    g_db.reset();

    std::printf("\nmemory growth opening the %d-order cursor: %.1f MB\n", Orders, growth / 1024.0);
    std::printf("name median_us ratio_to_%s\n", server.isEmpty() ? "sqlite" : "libpq");
    for (const char* op : Operations) {
        const auto k = reporter.medians.find(std::string("kestrel_") + op);
        const auto s = reporter.medians.find(std::string(baseline) + "_" + op);
        // A filter can leave out either side, and without both there is no ratio to print.
        if (k == reporter.medians.end() || s == reporter.medians.end())
            continue;
        // Above 1 the engine is slower than the baseline: 12 µs against 8 prints 1.50. A zero
        // baseline prints 0.00.
        std::printf("%s %.2f %.2f\n", op, k->second, s->second > 0 ? k->second / s->second : 0.0);
    }
    return 0;
}
