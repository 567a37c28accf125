#include "words/Currency.h"

#include "data/Error.h"

#include <cmath>

namespace kestrel {

Currency Currency::fromDouble(double amount)
{
    // 2^63: the first magnitude whose ten-thousandths do not fit the 64-bit count. The product is
    // taken in extended precision where there is one, so whole amounts near the limit stay exact.
    constexpr long double limit = 9223372036854775808.0L;
    const long double scaled = std::nearbyint((long double)amount * (long double)Scale);
    if (!(std::fabs(scaled) < limit))
        throw InvalidOperationError();
    return Currency(qint64(scaled));
}

} // namespace kestrel
