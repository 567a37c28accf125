// The order list on the large database: opening it to its first screen for several periods,
// re-sorting by a column (against SQLite's own ORDER BY … LIMIT of the first screen, the
// "baseline_resort" line), the navigator's «Last», scrolling a page, selecting 1,000 rows and building their
// ID list, opening the record search dialog on the whole list and finding an order's number in it. The
// baseline is plain SQLite reading the first screen of the same statement, in the same run. With
// KESTREL_BENCH_PG naming a server database holding the same rows, the list runs on the server and
// the baseline is plain libpq reading the same first screens.
// Ends with one line per measure: name median_ms p90_ms max_ms, and its ratio to the baseline.

#include "BenchSupport.h"
#include "PgPlain.h"
#include "controls/DBGrid.h"
#include "controls/DBNavigator.h"
#include "controls/DateEdit.h"
#include "controls/Prompter.h"
#include "controls/TSearchForm.h"
#include "data/Engine.h"
#include "list/TPlatForm.h"
#include "tools/Generator.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <sqlite3.h>
#include <unistd.h>

using namespace kestrel;
using namespace Qt::StringLiterals;

namespace {

using bench::Banks, bench::Enterprises, bench::Orders;
constexpr int Screen = 40; // rows of a first screen
QString g_folder;
std::unique_ptr<bench::PgPlain> g_pg;                 // on a server: the baselines' own connection
std::map<std::string, std::vector<double>> g_samples; // milliseconds

void record(benchmark::State& st, const std::string& name, const QElapsedTimer& t)
{
    const double ms = double(t.nsecsElapsed()) / 1e6;
    g_samples[name].push_back(ms);
    st.SetIterationTime(ms / 1000);
}

void paint(QWidget& w)
{
    w.repaint();
    QApplication::processEvents();
}

struct Period
{
    const char* name;
    QDate from, to;
};
const Period Periods[] = {
    {"all", {}, {}},
    {"from_2021", QDate(2021, 1, 1), {}},
    {"from_2026", QDate(2026, 1, 1), {}},
    {"2021_to_2026", QDate(2021, 1, 1), QDate(2026, 12, 31)},
    {"to_2021", {}, QDate(2021, 12, 31)},
    {"one_month", QDate(2024, 3, 1), QDate(2024, 3, 31)},
    {"one_day", QDate(2024, 3, 15), QDate(2024, 3, 15)},
    {"empty", QDate(2030, 1, 1), QDate(2030, 12, 31)},
};

// The stored period is what the window opens with.
void storePeriod(const Period& p)
{
    TPlatForm form;
    form.FromEd->setDate(p.from);
    form.ToEd->setDate(p.to);
    form.reject();
}

// The first `limit` rows of `sql` as plain SQLite reads them, every column's text touched.
void readRows(sqlite3* raw, const char* sql, int limit)
{
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(raw, sql, -1, &s, nullptr);
    for (int r = 0; r < limit && sqlite3_step(s) == SQLITE_ROW; ++r)
        for (int c = 0, n = sqlite3_column_count(s); c < n; ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(s, c));
    sqlite3_finalize(s);
}

// ---- baseline: SQLite alone, the first screen of the list's statement
void baseline_first_screen(benchmark::State& st)
{
    if (g_pg) {
        g_pg->prepare("screen", "SELECT rowid, * FROM \"PLAT\" ORDER BY \"ID\" LIMIT 40", 0);
        for (auto _ : st) {
            QElapsedTimer t;
            t.start();
            g_pg->run("screen");
            record(st, "baseline_first_screen", t);
        }
        return;
    }
    sqlite3* raw = nullptr;
    sqlite3_open_v2(data::Database::fileIn(g_folder).toUtf8().constData(), &raw, SQLITE_OPEN_READONLY,
                    nullptr);
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        readRows(raw, "SELECT rowid, * FROM Plat ORDER BY \"ID\"", Screen);
        record(st, "baseline_first_screen", t);
    }
    sqlite3_close(raw);
}

// ---- the window opened and painted with its first screen, for a stored period
void list_open(benchmark::State& st)
{
    const Period& p = Periods[st.range(0)];
    storePeriod(p);
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        TPlatForm form;
        form.resize(1000, 700);
        form.show();
        paint(form);
        record(st, std::string("list_open_") + p.name, t);
        if (form.RxDBGrid1->model()->rowCount() == 0 && std::string(p.name) != "empty")
            st.SkipWithError("the period shows no orders");
        form.reject();
    }
}

const char* const ResortColumns[] = {"Total", "SrcShortName", "DstINN"};

// ---- baseline of the re-sort: SQLite's own first screen of the list in the order of a column
void baseline_resort(benchmark::State& st)
{
    if (g_pg) {
        for (int c = 0; c < 3; ++c)
            g_pg->prepare(ResortColumns[c],
                          (QByteArray("SELECT rowid, * FROM \"PLAT\" ORDER BY \"") + ResortColumns[c] +
                           "\" NULLS FIRST, rowid LIMIT " + QByteArray::number(Screen))
                              .constData(),
                          0);
        int i = 0;
        for (auto _ : st) {
            QElapsedTimer t;
            t.start();
            g_pg->run(ResortColumns[i++ % 3]);
            record(st, "baseline_resort", t);
        }
        return;
    }
    sqlite3* raw = nullptr;
    sqlite3_open_v2(data::Database::fileIn(g_folder).toUtf8().constData(), &raw, SQLITE_OPEN_READONLY,
                    nullptr);
    int i = 0;
    for (auto _ : st) {
        const QByteArray sql = QByteArray("SELECT rowid, * FROM Plat ORDER BY \"") + ResortColumns[i++ % 3] +
                               "\", rowid LIMIT " + QByteArray::number(Screen);
        QElapsedTimer t;
        t.start();
        readRows(raw, sql.constData(), Screen);
        record(st, "baseline_resort", t);
    }
    sqlite3_close(raw);
}

// ---- the navigator's «Last» on the whole list, the last screen painted; then «First» again,
// untimed
void list_last(benchmark::State& st)
{
    storePeriod(Periods[0]);
    TPlatForm form;
    form.resize(1000, 700);
    form.show();
    paint(form);
    bool reached = true;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        form.DBNavigator1->BtnClick(DBNavigator::nbLast);
        paint(form);
        record(st, "list_last", t);
        reached = reached && form.Table1.eof();
        form.DBNavigator1->BtnClick(DBNavigator::nbFirst);
        paint(form);
    }
    if (!reached)
        st.SkipWithError("the list did not reach its last order");
    form.reject();
}

// ---- a click on the title "Сумма": the list re-read in the new order and painted
void list_resort(benchmark::State& st)
{
    storePeriod(Periods[0]);
    TPlatForm form;
    form.resize(1000, 700);
    form.show();
    paint(form);
    const char* const* columns = ResortColumns;
    int i = 0;
    for (auto _ : st) {
        data::Field& f = form.Table1.fieldByName(QString::fromLatin1(columns[i++ % 3]));
        QElapsedTimer t;
        t.start();
        form.RxDBGrid1TitleClick(&f);
        paint(form);
        record(st, "list_resort", t);
    }
    form.reject();
}

// ---- one page down the list, painted
void list_scroll_page(benchmark::State& st)
{
    storePeriod(Periods[0]);
    TPlatForm form;
    form.resize(1000, 700);
    form.show();
    paint(form);
    QScrollBar* bar = form.RxDBGrid1->verticalScrollBar();
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        bar->setValue(bar->value() + bar->pageStep());
        paint(*form.RxDBGrid1);
        record(st, "list_scroll_page", t);
    }
    st.counters["rows_reached"] = bar->value();
    form.reject();
}

// The memory the process holds now, in megabytes.
double residentMb()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> pages = statm.readAll().split(' ');
    return pages.size() > 1 ? double(pages[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
}

// ---- the whole list scrolled to its end, the grid asking for rows as it reaches its last one
// (painted every 64 steps); the memory held after it against the memory held on the first screen
void list_scroll_whole(benchmark::State& st)
{
    storePeriod(Periods[0]);
    for (auto _ : st) {
        TPlatForm form;
        form.resize(1000, 700);
        form.show();
        paint(form);
        DBGrid& grid = *form.RxDBGrid1;
        QScrollBar* bar = grid.verticalScrollBar();
        const double before = residentMb();
        QElapsedTimer t;
        t.start();
        for (int step = 1; grid.model()->canFetchMore({}); ++step) {
            grid.model()->fetchMore({});
            bar->setValue(bar->maximum());
            if (step % 64 == 0)
                paint(grid);
        }
        paint(grid);
        record(st, "list_scroll_whole", t);
        st.counters["rows"] = grid.model()->rowCount();
        st.counters["rss_growth_mb"] = residentMb() - before;
        std::printf("list_scroll_whole: %d rows, memory %.1f MB on the first screen, %.1f MB at the end\n",
                    grid.model()->rowCount(), before, residentMb());
        form.reject();
    }
}

// ---- 1,000 rows selected and their ID list built
void list_select_1000_idlist(benchmark::State& st)
{
    storePeriod(Periods[0]);
    TPlatForm form;
    form.resize(1000, 700);
    form.show();
    paint(form);
    DBGrid& grid = *form.RxDBGrid1;
    for (auto _ : st) {
        grid.clearSelection();
        QElapsedTimer t;
        t.start();
        QItemSelection rows;
        for (int r = 0; r < 2000; r += 2) {
            while (grid.model()->rowCount() <= r && grid.model()->canFetchMore({}))
                grid.model()->fetchMore({});
            rows.select(grid.model()->index(r, 0), grid.model()->index(r, grid.model()->columnCount() - 1));
        }
        grid.selectionModel()->select(rows, QItemSelectionModel::Select);
        const QString ids = form.IDList();
        benchmark::DoNotOptimize(ids);
        record(st, "list_select_1000_idlist", t);
        if (ids.count(u',') != 999)
            st.SkipWithError("the ID list does not hold 1,000 orders");
    }
    form.reject();
}

// A bench prompter: a modal window is handed to the running measure instead of being run.
class BenchPrompter : public WidgetPrompter
{
public:
    std::function<int(QDialog&)> onExec;
    int exec(QDialog& d) override { return onExec ? onExec(d) : WidgetPrompter::exec(d); }
};
BenchPrompter* g_prompter = nullptr;

// ---- the search button over the whole list (extended kind, starting on the number field, or on
// the date, the amount or the payer's name): from the click to the painted dialog
void list_search_open(benchmark::State& st)
{
    const char* const fields[] = {"No", "Date", "Total", "SrcShortName"};
    const char* const field = fields[st.range(0)];
    const std::string name = std::string("list_search_open_") + field;
    storePeriod(Periods[0]);
    TPlatForm form;
    form.resize(1000, 700);
    form.show();
    paint(form);
    QElapsedTimer t;
    int shown = 0;
    g_prompter->onExec = [&](QDialog& d) {
        d.show();
        benchmark::DoNotOptimize(d.grab());
        record(st, name, t);
        shown = int(static_cast<TSearchForm&>(d).values().size());
        d.hide();
        return int(QDialog::Rejected);
    };
    for (auto _ : st) {
        t.start();
        if (st.range(0) == 0)
            form.RxSpeedButton3Click();
        else
            form.dbSearcher.Execute(form.Table1.findField(QString::fromLatin1(field)));
    }
    g_prompter->onExec = nullptr;
    st.counters["values"] = shown;
    if (shown != form.Table1.recordCount())
        st.SkipWithError("the dialog does not list every order");
    form.reject();
}

// ---- typing an order's number and pressing OK: in plain search the number is located in the list
// at OK; in extended search the typed number is found among the values and the data set (and the
// list's grid behind the dialog) follows it
void list_search_locate(benchmark::State& st)
{
    const bool extended = st.range(0) != 0;
    const std::string name = extended ? "list_search_choose_extended" : "list_search_locate_plain";
    storePeriod(Periods[0]);
    TPlatForm form;
    form.resize(1000, 700);
    form.show();
    paint(form);
    form.dbSearcher.setSearchKind(extended ? TSearchKind::skExtended : TSearchKind::skNormal);
    const QStringList numbers = {u"168437"_s, u"161516"_s, u"99999"_s, u"168001"_s};
    int n = 0;
    bool found = true;
    g_prompter->onExec = [&](QDialog& d) {
        auto& search = static_cast<TSearchForm&>(d);
        search.show();
        QApplication::processEvents();
        const QString number = numbers[n++ % numbers.size()];
        QElapsedTimer t;
        t.start();
        search.edTemplate->setText(number);
        QApplication::processEvents();
        search.btOk->click();
        record(st, name, t);
        found = found && search.result() == QDialog::Accepted &&
                form.Table1.fieldByName(u"No"_s).asString() == number;
        search.hide();
        return search.result();
    };
    for (auto _ : st)
        form.RxSpeedButton3Click();
    g_prompter->onExec = nullptr;
    if (!found)
        st.SkipWithError("the chosen number was not reached");
    form.reject();
}

} // namespace

BENCHMARK(baseline_first_screen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(list_open)->DenseRange(0, 7)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(baseline_resort)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(list_resort)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(list_last)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(list_scroll_page)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(list_scroll_whole)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(list_select_1000_idlist)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(list_search_open)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(list_search_locate)
    ->DenseRange(0, 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString server = bench::benchServer();
    g_folder = server.isEmpty() ? bench::benchDatabase() : server;
    if (!server.isEmpty()) {
        g_pg = std::make_unique<bench::PgPlain>(server);
        if (!g_pg->ok())
            return 1;
    }
    auto db = std::make_unique<data::Database>();
    db->setPath(g_folder);
    db->open();
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    BenchPrompter prompter;
    g_prompter = &prompter;
    Prompter::install(&prompter);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double base = bench::percentile(g_samples["baseline_first_screen"], 0.5);
    std::printf("\nmeasure median_ms p90_ms max_ms ratio_to_baseline\n");
    for (const auto& [name, samples] : g_samples)
        std::printf("%s %.3f %.3f %.3f %.1f\n", name.c_str(), bench::percentile(samples, 0.5),
                    bench::percentile(samples, 0.9), bench::percentile(samples, 1.0),
                    base > 0 ? bench::percentile(samples, 0.5) / base : 0.0);
    const double resortBase = bench::percentile(g_samples["baseline_resort"], 0.5);
    if (resortBase > 0)
        std::printf("list_resort_to_baseline_resort %.2f\n",
                    bench::percentile(g_samples["list_resort"], 0.5) / resortBase);
    Prompter::install(nullptr);
    g_pg.reset();
    db.reset();
    return 0;
}
