// Dates by any pattern. The input is a day (4 bytes, a Julian day number), the number of month
// names installed (1 byte, 0 to 13) and the pattern in UTF-8.
#include "FuzzSupport.h"
#include "data/Error.h"
#include "words/DateUtilities.h"

using namespace Qt::StringLiterals;

using namespace kestrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QStringList genitive = {u"января"_s, u"февраля"_s, u"марта"_s,   u"апреля"_s,   u"мая"_s,
                                         u"июня"_s,   u"июля"_s,    u"августа"_s, u"сентября"_s, u"октября"_s,
                                         u"ноября"_s, u"декабря"_s, u"May \"'"_s};
    fuzz::Input in(data, size);
    const QDate date = QDate::fromJulianDay(in.take<qint32>());
    const int names = in.take<uint8_t>() % 14;
    const QString pattern = QString::fromUtf8(in.rest());

    setMonthes([names] { return genitive.mid(0, names); });
    try {
        const QString text = fmtDateTime(pattern, date);
        KESTREL_FUZZ_CHECK(!date.isValid() || date == QDate(1899, 12, 30) ||
                           text.size() < 64 * (pattern.size() + 1));
    } catch (const Error& e) {
        KESTREL_FUZZ_CHECK(!e.message().isEmpty());
    }
    formatDatePattern(pattern, date);
    return 0;
}
