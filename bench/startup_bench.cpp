// Start-up to the shown main window, on an empty database and on the 1,000,000-order one.
// Start-up must not depend on the number of orders: "ratio" gives the ratio of the two.
// Then what a user waits for: from starting the process to the first painted main window, for the
// program and for a bare main window started the same way ("first_paint_ratio").
// Run offscreen (scripts/bench sets QT_QPA_PLATFORM=offscreen) or under X with QT_QPA_PLATFORM=xcb.

#include "BenchSupport.h"
#include "app/Datab.h"
#include "app/SettingsInForce.h"
#include "editor/TMainForm.h"
#include "tools/Generator.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>

using namespace Qt::StringLiterals;

using namespace kestrel;

namespace {

QString g_empty, g_large;

// The creation steps of start-up that touch the database, then the first show.
void startOnce(const QString& folder)
{
    // As the program starts: the stored settings, the settings window not yet made.
    auto settings = std::make_unique<SettingsInForce>();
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
// Starts `program` and returns the milliseconds from the start to its first painted main window.
double firstPaintMs(const QString& program, const QStringList& args, const QString& configDir)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"KESTREL_FIRST_PAINT_PROBE"_s, u"1"_s);
    env.insert(u"XDG_CONFIG_HOME"_s, configDir);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto started = std::chrono::steady_clock::now().time_since_epoch();
    p.start(program, args);
    QByteArray line;
    while (!line.contains('\n') && p.waitForReadyRead(30000))
        line += p.readAllStandardOutput();
    p.waitForFinished(30000);
    const QList<QByteArray> parts = line.trimmed().split(' ');
    if (parts.size() != 2 || parts[0] != "first-paint")
        return -1;
    const auto painted = std::chrono::nanoseconds(parts[1].toLongLong());
    return std::chrono::duration<double, std::milli>(painted - started).count();
}

QString g_binDir, g_config;

void firstPaint(benchmark::State& st, const QString& program, const QStringList& args)
{
    for (auto _ : st) {
        const double ms = firstPaintMs(program, args, g_config);
        if (ms < 0) {
            st.SkipWithError("the program did not report its first paint");
            return;
        }
        st.SetIterationTime(ms / 1000.0);
    }
}
void first_paint_program(benchmark::State& st)
{
    firstPaint(st, g_binDir + u"/kestrel"_s, {g_empty});
}
void first_paint_empty_window(benchmark::State& st)
{
    firstPaint(st, g_binDir + u"/empty_window"_s, {});
}

BENCHMARK(startup_empty)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(startup_million)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(first_paint_empty_window)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(first_paint_program)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir config, empty, childConfig;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    g_config = childConfig.path();
    g_binDir = QCoreApplication::applicationDirPath();
    g_empty = empty.path() + u"/DB"_s;
    data::Database::create(g_empty);
    g_large = bench::benchDatabase();
    benchmark::Initialize(&argc, argv);
    bench::MedianCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double a = reporter.medians["startup_empty"], b = reporter.medians["startup_million"];
    std::printf("\nname median_ms\nstartup_empty %.1f\nstartup_million %.1f\nratio %.2f\n", a, b,
                a > 0 ? b / a : 0.0);
    const double bare = reporter.medians["first_paint_empty_window"];
    const double program = reporter.medians["first_paint_program"];
    std::printf("first_paint_empty_window %.1f\nfirst_paint_program %.1f\nfirst_paint_ratio %.2f\n", bare,
                program, bare > 0 ? program / bare : 0.0);
    return 0;
}
