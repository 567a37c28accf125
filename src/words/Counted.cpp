/*
 * Puts a count in digits before the noun form that agrees with it, chosen by the last two digits
 * for Russian and by one against many for English.
 */
#include "words/Counted.h"

namespace kestrel {

const QString& countedForm(qint64 count, const NounForms& forms)
{
    // Unsigned negation also covers the smallest qint64, whose magnitude does not fit a signed
    // 64-bit value.
    const quint64 magnitude = count < 0 ? quint64(0) - quint64(count) : quint64(count);
    const quint64 tens = magnitude % 100;
    if (tens >= 11 && tens <= 14)
        return forms[2];
    const quint64 units = magnitude % 10;
    if (units == 1)
        return forms[0];
    if (units >= 2 && units <= 4)
        return forms[1];
    return forms[2];
}

QString counted(qint64 count, const NounForms& forms)
{
    return QString::number(count) + QLatin1Char(' ') + countedForm(count, forms);
}

QString countedEnglish(qint64 count, const QString& one, const QString& other)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 || count == -1 ? one : other);
}

} // namespace kestrel
