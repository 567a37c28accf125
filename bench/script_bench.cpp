// The script interpreter: the VAT line by a typical expression on the shared host (after the
// first run, as the editor runs it on every change of the VAT box), a loop of ten million
// additions, and a string built by 100,000 and by 1,000,000 appends (t = t & "x"), whose times
// grow tenfold when appending is linear. The baseline is the same work written in C++, measured in
// the same run; each case reports its time per run and its ratio to the baseline.

#include "BenchTiming.h"
#include "automation/script/Interpreter.h"
#include "automation/script/ScriptHost.h"

#include <QLocale>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>

using namespace Qt::StringLiterals;

using namespace kestrel::script;

namespace {

using kestrel::bench::reportRatio;
using kestrel::bench::Stopwatch;

const QString VB = u"VBScript"_s;
const QStringList VatExpression = {
    u"\"В т.ч. НДС \" & NDS & \"% - \" & FormatNumber(Round(Total * NDS / (100 + NDS), 2), 2) & \" руб.\""_s};

double g_vatBaselineNs = 0;
double g_loopBaselineNs = 0;
double g_appendBaselineNs[2] = {0, 0};
double g_appendNs[2] = {0, 0};

// The same line built in C++.
void VatLineBaseline(benchmark::State& state)
{
    double total = 1180.5, nds = 18;
    const QLocale locale;
    Stopwatch watch;
    for (auto _ : state) {
        const double vat = std::nearbyint(total * nds / (100 + nds) * 100) / 100;
        QString line =
            u"В т.ч. НДС "_s + QString::number(nds) + u"% - "_s + locale.toString(vat, 'f', 2) + u" руб."_s;
        benchmark::DoNotOptimize(line);
        total += 0.01;
    }
    g_vatBaselineNs = watch.perIteration(state);
}

void VatLineByExpression(benchmark::State& state)
{
    ScriptHost host;
    double total = 1180.5;
    host.vatLine(total, 18, VatExpression, VB); // the first run creates the host
    Stopwatch watch;
    for (auto _ : state) {
        QString line = host.vatLine(total, 18, VatExpression, VB);
        benchmark::DoNotOptimize(line);
        total += 0.01;
    }
    reportRatio(state, watch.perIteration(state), g_vatBaselineNs);
}

void EvalOnly(benchmark::State& state)
{
    ScriptHost host;
    host.vatLine(1180.5, 18, VatExpression, VB);
    const QString expression = VatExpression.first() + u"\r\n"_s;
    Stopwatch watch;
    for (auto _ : state) {
        Variant v = host.evaluate(expression, VB);
        benchmark::DoNotOptimize(v);
    }
    reportRatio(state, watch.perIteration(state), g_vatBaselineNs);
}

void AdditionsBaseline(benchmark::State& state)
{
    Stopwatch watch;
    for (auto _ : state) {
        volatile double s = 0;
        for (int i = 1; i <= 10'000'000; ++i)
            s = s + i;
        benchmark::DoNotOptimize(s);
    }
    g_loopBaselineNs = watch.perIteration(state);
}

void TenMillionAdditions(benchmark::State& state)
{
    Interpreter vbs;
    Stopwatch watch;
    for (auto _ : state) {
        vbs.execute(u"s = 0\nFor i = 1 To 10000000\ns = s + i\nNext"_s);
        benchmark::DoNotOptimize(vbs.global(u"s"_s));
    }
    reportRatio(state, watch.perIteration(state), g_loopBaselineNs);
    if (toDouble(*vbs.global(u"s"_s)) != 50000005000000.0)
        state.SkipWithError("wrong sum");
}

int appendsOf(const benchmark::State& state)
{
    return int(state.range(0));
}

int appendSlot(int appends)
{
    return appends >= 1'000'000 ? 1 : 0;
}

void AppendsBaseline(benchmark::State& state)
{
    const int n = appendsOf(state);
    Stopwatch watch;
    for (auto _ : state) {
        QString t;
        for (int i = 1; i <= n; ++i)
            t += u'x';
        benchmark::DoNotOptimize(t);
    }
    g_appendBaselineNs[appendSlot(n)] = watch.perIteration(state);
}

void StringAppends(benchmark::State& state)
{
    const int n = appendsOf(state);
    Interpreter vbs;
    const QString script = u"t = \"\"\nFor i = 1 To %1\nt = t & \"x\"\nNext"_s.arg(n);
    Stopwatch watch;
    for (auto _ : state) {
        vbs.execute(script);
        benchmark::DoNotOptimize(vbs.global(u"t"_s));
    }
    const double ns = watch.perIteration(state);
    reportRatio(state, ns, g_appendBaselineNs[appendSlot(n)]);
    g_appendNs[appendSlot(n)] = ns;
    if (g_appendNs[0] > 0 && appendSlot(n) == 1)
        state.counters["x_100k"] = benchmark::Counter(ns / g_appendNs[0]); // 10 when linear
    if (toStr(*vbs.global(u"t"_s)).size() != n)
        state.SkipWithError("wrong length");
}

} // namespace

BENCHMARK(VatLineBaseline);
BENCHMARK(VatLineByExpression);
BENCHMARK(EvalOnly);
BENCHMARK(AdditionsBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(TenMillionAdditions)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AppendsBaseline)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(StringAppends)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
