#pragma once
// What the benchmarks share: the one database they read, the percentiles of a sample, and a reporter
// that keeps the median of each benchmark for the ratio lines printed at the end.

#ifdef KESTREL_BENCH_DB
#include "data/Database.h"
#include "tools/Generator.h"
#endif

#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace kestrel::bench {

inline constexpr int Orders = 1000000, Enterprises = 100000, Banks = 10000;

#ifdef KESTREL_BENCH_DB // benchmarks over the storage

// The folder in KESTREL_BENCH_DB, else build/bench-db; generated there (1,000,000 orders, 100,000
// enterprises, 10,000 banks) when it holds none yet.
inline QString benchDatabase()
{
    const QString folder = qEnvironmentVariable("KESTREL_BENCH_DB", QString::fromUtf8(KESTREL_BENCH_DB));
    if (!QFileInfo::exists(data::Database::fileIn(folder))) {
        std::fprintf(stderr, "generating the benchmark database in %s ...\n", qPrintable(folder));
        data::generateDatabase(folder, data::GeneratorOptions{Orders, Enterprises, Banks, 1});
    }
    return folder;
}
#endif

// The value at fraction `p` (0 to 1) of the sorted sample, the nearest rank.
inline double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// Prints as the console reporter does and keeps each benchmark's median ("name" or "name/args").
class MedianCollector : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> medians;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.aggregate_name == "median")
                medians[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
                    r.GetAdjustedRealTime();
    }
};

} // namespace kestrel::bench
