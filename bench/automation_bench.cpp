// Plugins: loading 20 plugin files (the two shipped examples, ten copies each) into a fresh
// application object, and running an action from the order list over 1,000 selected orders (the
// VBScript summary, which reads each order, and the JScript payment kind, which edits and stores
// each one). The baseline is C++ doing what the summary does over the same 1,000 rows: move the
// list to each selected row and read its amount, in the same run; baseline_write_1000 is C++ doing
// what the payment kind does, each post a write of its own, and baseline_write_1000_batch the same
// in one write batch as the list's action runs it.
// Ends with one line per measure: name median_ms p90_ms max_ms, and its ratio to the baseline.

#include "BenchSupport.h"
#include "app/Automation.h"
#include "automation/model/Plugins.h"
#include "controls/DBGrid.h"
#include "data/Database.h"
#include "data/Query.h"
#include "data/Table.h"
#include "list/TPlatForm.h"
#include "tools/Generator.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <optional>

using namespace kestrel;
using namespace Qt::StringLiterals;

namespace {

std::map<std::string, std::vector<double>> g_samples; // milliseconds
QString g_plugins;                                    // 20 plugin files
QString g_examples;                                   // the two examples

void record(benchmark::State& st, const std::string& name, const QElapsedTimer& t)
{
    const double ms = double(t.nsecsElapsed()) / 1e6;
    g_samples[name].push_back(ms);
    st.SetIterationTime(ms / 1000);
}

class QuietHost : public automation::EditorHost
{
public:
    data::Table plat{u"PLAT.DB"_s};
    QStringList messages;
    data::DataSet& orders() override { return plat; }
    void NewPlatClick() override {}
    void PostButClick() override {}
    void ExitItmClick() override {}
    void showMessage(const QString& text) override { messages << text; }
};

struct Automation
{
    QuietHost host;
    automation::DataSetBinding binding;
    std::shared_ptr<automation::App> app;
    Automation()
    {
        host.plat.open();
        binding = automation::bindingTo(host.plat);
        app = std::make_shared<automation::App>(host, std::make_shared<automation::Plat>(binding),
                                                u"aKestrel"_s);
    }
    ~Automation() { app->release(); }
};

void selectEverySecondRow(TPlatForm& form, int count)
{
    DBGrid& grid = *form.RxDBGrid1;
    grid.clearSelection();
    QItemSelection rows;
    for (int r = 0; r < 2 * count; r += 2) {
        while (grid.model()->rowCount() <= r && grid.model()->canFetchMore({}))
            grid.model()->fetchMore({});
        rows.select(grid.model()->index(r, 0), grid.model()->index(r, grid.model()->columnCount() - 1));
    }
    grid.selectionModel()->select(rows, QItemSelectionModel::Select);
}

void baseline_read_1000(benchmark::State& st)
{
    TPlatForm form;
    form.resize(1000, 700);
    form.show();
    selectEverySecondRow(form, 1000);
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        const std::vector<data::Bookmark> selected = form.RxDBGrid1->selectedBookmarks();
        Currency sum;
        for (const data::Bookmark& b : selected) {
            form.Table1.gotoBookmark(b);
            sum = sum + form.Table1.fieldByName(u"Total"_s).asCurrency();
        }
        benchmark::DoNotOptimize(sum);
        record(st, "baseline_read_1000", t);
        if (selected.size() != 1000)
            st.SkipWithError("not 1,000 rows selected");
    }
}

// What the payment-kind action does, in C++: the storage's share of that action.
// `batched` (1): the posts in one write batch, as the list's action runs them; 0: each post a write
// of its own.
void baseline_write_1000(benchmark::State& st)
{
    const bool batched = st.range(0) != 0;
    TPlatForm form;
    form.resize(1000, 700);
    form.show();
    selectEverySecondRow(form, 1000);
    for (auto _ : st) {
        data::Query reset;
        reset.setSql(u"UPDATE PLAT SET PlatKind = NULL"_s);
        reset.execSql();
        form.Table1.refresh();
        QElapsedTimer t;
        t.start();
        std::optional<data::WriteBatch> batch;
        if (batched)
            batch.emplace();
        for (const data::Bookmark& b : form.RxDBGrid1->selectedBookmarks()) {
            form.Table1.gotoBookmark(b);
            form.Table1.edit();
            form.Table1.fieldByName(u"PlatKind"_s).setValue(3);
            form.Table1.post();
        }
        if (batch)
            batch->commit();
        record(st, batched ? "baseline_write_1000_batch" : "baseline_write_1000", t);
    }
}

void plugins_load_20(benchmark::State& st)
{
    for (auto _ : st) {
        Automation a;
        QElapsedTimer t;
        t.start();
        automation::loadPlugins(g_plugins, a.app);
        record(st, "plugins_load_20", t);
        if (a.app->payingOrderClass()->actions()->count() != 20)
            st.SkipWithError("not 20 actions");
    }
}

// The list's action over 1,000 selected orders; `index` 0 is the payment kind, 1 the summary.
void action_1000(benchmark::State& st)
{
    const int index = int(st.range(0));
    const std::string name = index == 0 ? "action_1000_kind_js" : "action_1000_summary_vbs";
    Automation a;
    automation::loadPlugins(g_examples, a.app);
    automation::PluginActions actions(a.app->payingOrderClass()->actions());
    ListActions list(actions);
    TPlatForm form(nullptr, &list);
    form.resize(1000, 700);
    form.show();
    selectEverySecondRow(form, 1000);
    for (auto _ : st) {
        a.host.messages.clear();
        if (index == 0) { // every run stores 1,000 changed orders
            data::Query reset;
            reset.setSql(u"UPDATE PLAT SET PlatKind = NULL"_s);
            reset.execSql();
            form.Table1.refresh();
        }
        QElapsedTimer t;
        t.start();
        form.ExecExternal(index);
        record(st, name, t);
        if (index == 1 &&
            (a.host.messages.size() != 1 || !a.host.messages[0].startsWith(u"Платежек: 1000,"_s)))
            st.SkipWithError("the summary did not count 1,000 orders");
    }
}

} // namespace

BENCHMARK(baseline_read_1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(baseline_write_1000)
    ->DenseRange(0, 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(plugins_load_20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(action_1000)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir work;
    qputenv("XDG_CONFIG_HOME", (work.path() + u"/config"_s).toUtf8());
    const QString folder = work.path() + u"/db"_s;
    data::generateDatabase(folder, data::GeneratorOptions{5000, 200, 20, 1});
    auto db = std::make_unique<data::Database>();
    db->setPath(folder);
    db->open();
    {
        data::Table kinds(u"PlatKind.db"_s);
        kinds.open();
        if (!kinds.locate(u"PK_Name"_s, u"Электронно"_s)) {
            kinds.append();
            kinds.fieldByName(u"PK_Name"_s).setValue(u"Электронно"_s);
            kinds.post();
        }
    }
    g_examples = QStringLiteral(KESTREL_SOURCE_DIR "/plugins/examples");
    g_plugins = work.path() + u"/plugins"_s;
    QDir().mkpath(g_plugins);
    const QStringList examples = QDir(g_examples).entryList({u"*.wsc"_s});
    for (int i = 0; i < 20; ++i)
        QFile::copy(g_examples + u"/"_s + examples[i % examples.size()],
                    g_plugins + u"/plugin%1.wsc"_s.arg(i, 2, 10, QLatin1Char('0')));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double base = bench::percentile(g_samples["baseline_read_1000"], 0.5);
    std::printf("\nmeasure median_ms p90_ms max_ms ratio_to_baseline\n");
    for (const auto& [name, samples] : g_samples)
        std::printf("%s %.3f %.3f %.3f %.2f\n", name.c_str(), bench::percentile(samples, 0.5),
                    bench::percentile(samples, 0.9), bench::percentile(samples, 1.0),
                    base > 0 ? bench::percentile(samples, 0.5) / base : 0.0);
    db.reset();
    return 0;
}
