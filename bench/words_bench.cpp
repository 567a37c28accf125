// Amounts in words: CurToString over 1,000,000 varied amounts (a fixed seed, magnitudes from
// kopecks to hundreds of milliards). Reports amounts per second.

#include "data/Currency.h"
#include "words/Dig2Str.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

using namespace kestrel;

namespace {

constexpr int Amounts = 1000000;

// Builds the amounts on the first call and returns the same vector afterwards, so the fixed seed
// gives every run the same input.
const std::vector<Currency>& amounts()
{
    static const std::vector<Currency> all = [] {
        std::mt19937_64 random(20011127);
        std::uniform_int_distribution<int> digits(1, 12);
        std::uniform_int_distribution<int> kopecks(0, 99);
        std::vector<Currency> v;
        v.reserve(Amounts);
        for (int i = 0; i < Amounts; ++i) {
            // A digit count is drawn first so that short and long amounts are equally common. With
            // 3 digits, limit becomes 1000 and units fall in 0 to 999.
            qint64 limit = 1;
            for (int d = digits(random); d > 0; --d)
                limit *= 10;
            const qint64 units = std::uniform_int_distribution<qint64>(0, limit - 1)(random);
            // Raw values are ten-thousandths, so a kopeck is 100 of them: 12 units and 34 kopecks
            // give 123400.
            v.push_back(Currency::fromRaw(units * Currency::Scale + kopecks(random) * 100));
        }
        return v;
    }();
    return all;
}

void CurToStringOverVariedAmounts(benchmark::State& state)
{
    // Fetched before the timed loop, which keeps generation out of the measurement.
    const std::vector<Currency>& all = amounts();
    qsizetype characters = 0;
    for (auto _ : state) {
        for (const Currency a : all) {
            const QString text = CurToString(a);
            characters += text.size();
        }
        benchmark::DoNotOptimize(characters);
    }
    state.SetItemsProcessed(state.iterations() * Amounts);
    // The character total grows over all iterations, so it is divided by iterations times Amounts.
    state.counters["chars_per_amount"] =
        benchmark::Counter(double(characters) / double(state.iterations() * Amounts));
}
BENCHMARK(CurToStringOverVariedAmounts)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
