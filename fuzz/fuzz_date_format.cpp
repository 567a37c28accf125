// Dates by any pattern. The input is a day (4 bytes, a Julian day number), the number of month
// names installed (1 byte, 0 to 13) and the pattern in UTF-8.
#include "FuzzSupport.h"
#include "data/Error.h"
#include "words/DateUtilities.h"

using namespace kestrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QStringList genitive = {
        QStringLiteral("января"),  QStringLiteral("февраля"), QStringLiteral("марта"),
        QStringLiteral("апреля"),  QStringLiteral("мая"),     QStringLiteral("июня"),
        QStringLiteral("июля"),    QStringLiteral("августа"), QStringLiteral("сентября"),
        QStringLiteral("октября"), QStringLiteral("ноября"),  QStringLiteral("декабря"),
        QStringLiteral("May \"'")};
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
