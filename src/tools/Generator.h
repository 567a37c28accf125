#pragma once
// A deterministic, realistic synthetic database for benchmarks and manual tests.

#include <QString>
#include <cstdint>

namespace kestrel::data {

struct GeneratorOptions
{
    int orders = 1000;
    int enterprises = 100;
    int banks = 20;
    std::uint64_t seed = 1;
};

// Creates a new database in `folder` (which must not hold one) and fills it.
void generateDatabase(const QString& folder, const GeneratorOptions& options);

} // namespace kestrel::data
