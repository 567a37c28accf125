// Typed and command-line amounts: any text either fails with the program's own error or reads as
// an amount whose four-decimal text reads back as the same amount.
#include "FuzzSupport.h"
#include "data/Currency.h"
#include "data/Error.h"

using namespace kestrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    Currency amount;
    try {
        amount = Currency::parse(text);
    } catch (const Error&) {
        return 0; // refused with a message: fine
    }
    KESTREL_FUZZ_CHECK(amount >= Currency::min() && amount <= Currency::max());
    const QString exact = amount.toString(4);
    KESTREL_FUZZ_CHECK(Currency::parse(exact) == amount);
    // Two decimals lose at most half a kopeck.
    try {
        const qint64 diff = Currency::parse(amount.toString(2)).raw() - amount.raw();
        KESTREL_FUZZ_CHECK(diff >= -50 && diff <= 50);
    } catch (const InvalidOperationError&) {
        // rounding the largest amounts up leaves the range
        KESTREL_FUZZ_CHECK(amount.raw() > Currency::max().raw() - 50 ||
                           amount.raw() < Currency::min().raw() + 50);
    }
    return 0;
}
