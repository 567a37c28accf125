#pragma once
// The one database every benchmark reads: the folder in KESTREL_BENCH_DB, else build/bench-db;
// generated there (1,000,000 orders, 100,000 enterprises, 10,000 banks) when it holds none yet.

#include "data/Database.h"
#include "tools/Generator.h"

#include <QFileInfo>
#include <QString>
#include <cstdio>

namespace kestrel::bench {

inline constexpr int Orders = 1000000, Enterprises = 100000, Banks = 10000;

inline QString benchDatabase()
{
    const QString folder = qEnvironmentVariable("KESTREL_BENCH_DB", QString::fromUtf8(KESTREL_BENCH_DB));
    if (!QFileInfo::exists(data::Database::fileIn(folder))) {
        std::fprintf(stderr, "generating the benchmark database in %s ...\n", qPrintable(folder));
        data::generateDatabase(folder, data::GeneratorOptions{Orders, Enterprises, Banks, 1});
    }
    return folder;
}

} // namespace kestrel::bench
