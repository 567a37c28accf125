#pragma once
// Timing for benchmarks that report their own wall time per iteration and its ratio to a baseline
// measured in the same run. Header-only and free of the program's libraries, so that any benchmark
// may use it.

#include <benchmark/benchmark.h>
#include <chrono>

namespace kestrel::bench {

// Wall time of the timed loop, per iteration, in nanoseconds.
class Stopwatch
{
public:
    Stopwatch() : m_start(std::chrono::steady_clock::now()) {}
    double perIteration(const benchmark::State& state) const
    {
        const auto ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - m_start);
        return ns.count() / double(state.iterations());
    }

private:
    std::chrono::steady_clock::time_point m_start;
};

// The "x_baseline" counter: `ns` against the baseline, once the baseline has been measured.
inline void reportRatio(benchmark::State& state, double ns, double baseline)
{
    if (baseline > 0)
        state.counters["x_baseline"] = benchmark::Counter(ns / baseline);
}

} // namespace kestrel::bench
