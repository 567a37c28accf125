// Start-up to the shown main window, on an empty database and on the 1,000,000-order one.
// Start-up must not depend on the number of orders: the last line gives the ratio of the two.
// Run offscreen: QT_QPA_PLATFORM=offscreen (scripts/bench sets it).

#include "app/Datab.h"
#include "tools/Generator.h"
#include "editor/TMainForm.h"
#include "words/props/PropsForm.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

using namespace kestrel;

namespace {

QString g_empty, g_large;

// The creation steps of start-up that touch the database, then the first show.
void startOnce(const QString& folder)
{
    auto props = std::make_unique<TPropsForm>();
    PropsForm = props.get();
    auto dbs = std::make_unique<TDatabases>(QStringList{folder});
    Databases = dbs.get();
    {
        TMainForm main;
        MainForm = &main;
        main.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(main.Plat.state());
        main.Plat.cancel(); // the new order is not stored
        MainForm = nullptr;
    }
    Databases = nullptr;
    PropsForm = nullptr;
}

void startup_empty(benchmark::State& st)
{
    for (auto _ : st)
        startOnce(g_empty);
}
void startup_million(benchmark::State& st)
{
    for (auto _ : st)
        startOnce(g_large);
}
BENCHMARK(startup_empty)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(startup_million)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

class MedianCollector : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> medians;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.aggregate_name == "median")
                medians[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir config, empty;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    g_empty = empty.path() + u"/DB"_qs;
    data::Database::create(g_empty);
    g_large = qEnvironmentVariable("KESTREL_BENCH_DB", QString::fromUtf8(KESTREL_BENCH_DB));
    if (!QFileInfo::exists(data::Database::fileIn(g_large))) {
        std::printf("generating %s ...\n", qPrintable(g_large));
        data::generateDatabase(g_large, data::GeneratorOptions{1000000, 100000, 10000, 1});
    }
    benchmark::Initialize(&argc, argv);
    MedianCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double a = reporter.medians["startup_empty"], b = reporter.medians["startup_million"];
    std::printf("\nname median_ms\nstartup_empty %.1f\nstartup_million %.1f\nratio %.2f\n", a, b,
                a > 0 ? b / a : 0.0);
    return 0;
}
