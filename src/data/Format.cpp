/*
 * Holds the process-wide currency precision and the value helpers for null tests, addition and
 * case folding. foldCase() sends each code point through foldChar(), which maps one to one, so a
 * folded text has as many code points as its source.
 */
#include "data/Format.h"

#include <QLocale>

namespace kestrel {

namespace {
int g_currencyDecimals = 2;
}

void setCurrencyDecimals(int decimals)
{
    g_currencyDecimals = decimals;
}

int currencyDecimals()
{
    return g_currencyDecimals;
}

QString formatCurrency(Currency value)
{
    return value.toString(g_currencyDecimals, QLocale());
}

bool isNullValue(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

QVariant variantAdd(const QVariant& a, const QVariant& b)
{
    if (isNullValue(a) || isNullValue(b))
        return {};
    const auto isIntegral = [](const QVariant& v) {
        const int id = v.metaType().id();
        return id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt ||
               id == QMetaType::ULongLong || id == QMetaType::Bool;
    };
    // The order of the cases sets the result type: two currencies stay currency, two integers or
    // booleans become a 64-bit integer, two strings are joined, and mixed pairs are added as
    // doubles.
    const int currency = QMetaType::fromType<Currency>().id();
    if (a.metaType().id() == currency && b.metaType().id() == currency)
        return (a.value<Currency>() + b.value<Currency>()).toVariant();
    if (isIntegral(a) && isIntegral(b))
        return QVariant(a.toLongLong() + b.toLongLong());
    if (a.metaType().id() == QMetaType::QString && b.metaType().id() == QMetaType::QString)
        return QVariant(a.toString() + b.toString());
    return QVariant(a.toDouble() + b.toDouble());
}

uint foldChar(uint c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
    if (c >= 0x0410 && c <= 0x042F)
        return c + 0x20;
    // These capitals lie 0x50 below their small letters, not 0x20: U+0401 becomes U+0451.
    if (c >= 0x0400 && c <= 0x040F)
        return c + 0x50;
    if (c >= 0x0430 && c <= 0x045F)
        return c;
    return QChar::toCaseFolded(char32_t(c));
}

QString foldCase(const QString& text)
{
    // UCS-4 turns a surrogate pair into one code point before folding.
    QList<uint> ucs = text.toUcs4();
    for (uint& c : ucs)
        c = foldChar(c);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs.constData()), ucs.size());
}

} // namespace kestrel
