// The payer box and the grid of records over the benchmark database (100,000 enterprises,
// 1,000,000 orders; generated once when missing). Run with QT_QPA_PLATFORM=offscreen.
// Ends with one line per measure: name median_ms p90_ms max_ms.

#include "BenchSupport.h"
#include "controls/DBGrid.h"
#include "controls/DBGridModel.h"
#include "controls/TZfDBLookupComboBox.h"
#include "data/Engine.h"
#include "directories/TClientForm.h"
#include "settings/window/PropsForm.h"
#include "tools/Generator.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;

using namespace kestrel;

namespace {

using bench::Banks, bench::Enterprises, bench::Orders;
std::unique_ptr<data::Database> g_db;
std::map<std::string, std::vector<double>> g_samples; // milliseconds

// First letters as a bookkeeper types them: names' own capitals complete, small letters only locate.
const QStringList Prefixes{u"Вос"_s, u"Аль"_s, u"Кед"_s, u"Сиб"_s, u"Пол"_s, u"Юпи"_s,
                           u"Нев"_s, u"Тит"_s, u"вос"_s, u"гра"_s, u"Шту"_s, u"Янт"_s};

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void press(QWidget* w, QChar ch)
{
    QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w, &up);
}

// ---- each keystroke of a three-letter prefix typed into the payer box: locate and completion
void payer_box_keystroke(benchmark::State& st)
{
    data::Table plat(u"PLAT.DB"_s);
    plat.open();
    plat.append(); // a new order, as the editor shows it
    data::Table srcTab(u"Enterprise.DB"_s);
    srcTab.setFilterField(u"IsSrc"_s);
    srcTab.open();
    QWidget window;
    auto* combo = new TZfDBLookupComboBox(&window);
    combo->setDataSource(&plat);
    combo->setDataField(u"Src"_s);
    combo->setLookupSource(&srcTab);
    combo->setLookupField(u"ID"_s);
    combo->setLookupDisplay(u"ShortName"_s);
    window.show();
    combo->setFocus();
    std::vector<double>& samples = g_samples["payer_box_keystroke"];
    std::vector<double>* byLetter[] = {&g_samples["payer_box_keystroke_1st"],
                                       &g_samples["payer_box_keystroke_2nd"],
                                       &g_samples["payer_box_keystroke_3rd"]};
    std::mt19937 rng(7);
    int n = 0;
    int completed = 0;
    for (auto _ : st) {
        const QString prefix = Prefixes[(n / 3) % Prefixes.size()];
        const int k = n % 3;
        if (k == 0) {
            // The lookup table stands where the last payer left it: anywhere.
            st.PauseTiming();
            combo->clear();
            while (!srcTab.findKey(std::uniform_int_distribution<int>(1, Enterprises)(rng))) {
            }
            st.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        press(combo, prefix.at(k));
        const double ms = since(start);
        st.SetIterationTime(ms / 1000.0);
        samples.push_back(ms);
        byLetter[k]->push_back(ms);
        if (k == 2 && combo->text().size() > 3)
            ++completed;
        ++n;
    }
    st.counters["completed_prefixes"] = completed;
    plat.cancel();
}

// ---- the enterprises grid over 100,000 rows: open the table, show the grid, paint it once
void open_enterprise_grid(benchmark::State& st)
{
    std::vector<double>& samples = g_samples["open_enterprise_grid"];
    qint64 rowsRead = 0;
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        auto table = std::make_unique<data::Table>(u"Enterprise.DB"_s);
        table->setIndexFieldNames(u"Name"_s);
        table->open();
        auto grid = std::make_unique<DBGrid>();
        grid->resize(900, 600);
        grid->setDataSource(table.get());
        grid->show();
        benchmark::DoNotOptimize(grid->grab());
        const double ms = since(start);
        st.SetIterationTime(ms / 1000.0);
        samples.push_back(ms);
        rowsRead = grid->recordModel()->rowsRead();
        st.PauseTiming();
        grid.reset();
        table.reset();
        st.ResumeTiming();
    }
    st.counters["rows_read"] = double(rowsRead);
}

// ---- scrolling that grid down a page at a time, painting each page
void grid_page_down(benchmark::State& st)
{
    data::Table table(u"Enterprise.DB"_s);
    table.setIndexFieldNames(u"Name"_s);
    table.open();
    DBGrid grid;
    grid.resize(900, 600);
    grid.setDataSource(&table);
    grid.show();
    grid.grab();
    std::vector<double>& samples = g_samples["grid_page_down"];
    QScrollBar* bar = grid.verticalScrollBar();
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        benchmark::DoNotOptimize(grid.grab());
        const double ms = since(start);
        st.SetIterationTime(ms / 1000.0);
        samples.push_back(ms);
        if (bar->value() >= bar->maximum())
            bar->setValue(0);
    }
}

// ---- the enterprises window itself over 100,000 enterprises: created, shown and painted once
void open_clients_window(benchmark::State& st)
{
    std::vector<double>& samples = g_samples["open_clients_window"];
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        auto window = std::make_unique<TClientForm>();
        window->show();
        benchmark::DoNotOptimize(window->grab());
        const double ms = since(start);
        st.SetIterationTime(ms / 1000.0);
        samples.push_back(ms);
        st.PauseTiming();
        window.reset();
        st.ResumeTiming();
    }
}

BENCHMARK(payer_box_keystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3 * 200);
BENCHMARK(open_enterprise_grid)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(grid_page_down)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(open_clients_window)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = bench::benchDatabase();
    g_db = std::make_unique<data::Database>();
    g_db->setPath(folder);
    g_db->open();
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    TPropsForm props; // the enterprises window shows the default payer from the settings
    setSettings(&props);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nmeasure median_ms p90_ms max_ms\n");
    for (const auto& [name, samples] : g_samples)
        std::printf("%s %.3f %.3f %.3f\n", name.c_str(), bench::percentile(samples, 0.5),
                    bench::percentile(samples, 0.9), bench::percentile(samples, 1.0));
    g_db.reset();
    return 0;
}
