// Amounts in words and by template over every currency amount and any template. The input is the
// amount (8 bytes, ten-thousandths) followed by the template in UTF-8.
#include "FuzzSupport.h"
#include "data/Error.h"
#include "words/Dig2Str.h"

using namespace Qt::StringLiterals;

using namespace kestrel;

namespace {

// raw / 100 rounded to the nearest, halves to even: the amount in whole kopecks.
qint64 kopecks(qint64 raw)
{
    qint64 q = raw / 100;
    const qint64 r = raw % 100;
    const qint64 twice = 2 * (r < 0 ? -r : r);
    if (twice > 100 || (twice == 100 && q % 2 != 0))
        q += raw < 0 ? -1 : 1;
    return q;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const qint64 raw = in.take<qint64>();
    const QString tmpl = QString::fromUtf8(in.rest());
    const Currency amount = Currency::fromRaw(raw);

    CurToStr(tmpl, amount);
    // Units and two kopeck digits side by side are the amount in kopecks.
    const QString digits = CurToStr(u"%Р%к"_s, amount);
    bool ok = false;
    KESTREL_FUZZ_CHECK(digits.toLongLong(&ok) == kopecks(raw) && ok);
    KESTREL_FUZZ_CHECK(CurToStr(u"%к"_s, amount).size() == 2);

    try {
        const QString words = CurToString(amount);
        KESTREL_FUZZ_CHECK(raw >= 0 && !words.isEmpty());
        KESTREL_FUZZ_CHECK(words.endsWith(u" копеек"_s) || words.endsWith(u" копейка"_s) ||
                           words.endsWith(u" копейки"_s));
    } catch (const RangeError&) {
        KESTREL_FUZZ_CHECK(raw < 0);
    }
    return 0;
}
