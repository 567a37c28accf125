/*
 * Does exact money arithmetic on a 64-bit count of ten-thousandths. Operators and rounding compute
 * in 128 bits and narrow through checked(), which throws instead of wrapping; parse() and
 * fromDouble() make their own range tests. Division, scaling and both percent methods end in
 * scaledTo(), which rounds a single time. The locale form of toString() rearranges the text of the
 * plain one, so the two cannot round differently.
 */
#include "data/Currency.h"

#include "data/Error.h"

#include <QLocale>
#include <cmath>

namespace kestrel {

namespace {

using Wide = __int128;

// Powers[MaxDecimals - decimals] is the raw size of one step in the last decimal kept: 100 for two
// decimals.
constexpr qint64 Powers[] = {1, 10, 100, 1000, 10000};

// Magnitudes of 2^63 ten-thousandths and more are outside the range (so is -2^63).
Currency checked(Wide raw)
{
    // Without -2^63 the range is symmetric, so negating an amount within it always fits.
    if (raw > std::numeric_limits<qint64>::max() || raw < -std::numeric_limits<qint64>::max())
        throw InvalidOperationError::amountOutOfRange();
    return Currency::fromRaw(qint64(raw));
}

// n / d rounded to the nearest integer, halves away from zero (d > 0).
Wide divideHalfAway(Wide n, Wide d)
{
    // Integer division truncates, so half of d is added to the magnitude and the sign put back
    // afterwards: -15 / 10 gives (15 + 5) / 10 = 2, then -2.
    const Wide magnitude = n < 0 ? -n : n;
    const Wide q = (magnitude + d / 2) / d;
    return n < 0 ? -q : q;
}

int checkedDecimals(int decimals)
{
    // Clamps instead of failing, which keeps the indexes into Powers in bounds: 7 counts as 4, -1
    // as 0.
    return qBound(0, decimals, Currency::MaxDecimals);
}

bool isBlank(QChar c)
{
    return c.isSpace() || c == QChar(0x202F) || c == QChar(0x2009);
}

// A character people put between digit groups.
bool isGroupMark(QChar c)
{
    return isBlank(c) || c == QLatin1Char('\'') || c == QChar(0x2019);
}

// The ten-thousandths of a rate given in percent (18 -> 180000).
qint64 rateRaw(double rate)
{
    return Currency::fromDouble(rate).raw();
}

} // namespace

Currency Currency::fromUnits(qint64 units)
{
    return checked(Wide(units) * Scale);
}

Currency Currency::fromDouble(double amount)
{
    // 2^63: the first magnitude whose ten-thousandths do not fit the 64-bit count. The product is
    // taken in extended precision where there is one, so whole amounts near the limit stay exact.
    constexpr long double limit = 9223372036854775808.0L;
    const long double scaled = std::nearbyint((long double)amount * (long double)Scale);
    // Written as a negated "less than" so that NaN, which fails every comparison, is refused as
    // well.
    if (!(std::fabs(scaled) < limit))
        throw InvalidOperationError::amountOutOfRange();
    return Currency(qint64(scaled));
}

Currency Currency::parse(QStringView text)
{
    return parse(text, MaxDecimals);
}

Currency Currency::parse(QStringView text, int maxDecimals)
{
    maxDecimals = checkedDecimals(maxDecimals);
    qsizetype from = 0, to = text.size();
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    const QStringView s = text.mid(from, to - from);
    const QString shown = s.toString();

    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    QString whole, fraction;
    int separators = 0;
    bool grouped = false;
    // Group marks and extra separators are only noted here, so that the checks below can refuse
    // them with their own message. A mark before the first whole digit is an error at once: "- 5"
    // is not a number.
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            (separators ? fraction : whole) += c;
        else if (c == QLatin1Char('.') || c == QLatin1Char(','))
            ++separators;
        else if (isGroupMark(c) && !whole.isEmpty())
            grouped = true;
        else
            throw ConvertError::notFloat(shown);
    }
    if (whole.isEmpty() && fraction.isEmpty())
        throw ConvertError::notFloat(shown);
    // Tested before the number of decimals: "1.234.567" collects the fraction "234567" and would
    // otherwise be reported as having too many decimals.
    if (grouped || separators > 1)
        throw ConvertError::groupedDigits(shown);
    if (fraction.size() > maxDecimals)
        throw ConvertError::tooManyDecimals(shown, maxDecimals);
    // "12.500" is refused, while "0,125" passes because no thousands group starts with 0, and
    // "1234,567" because four digits cannot precede one.
    if (fraction.size() == 3 && whole.size() <= 3 && !whole.isEmpty() && whole[0] != QLatin1Char('0'))
        throw ConvertError::ambiguousAmount(shown, whole + fraction);

    Wide raw = 0;
    for (const QChar c : whole) {
        // Checked at each digit, so that even a very long text cannot overflow the 128-bit value.
        raw = raw * 10 + (c.unicode() - u'0');
        if (raw > Wide(std::numeric_limits<qint64>::max()))
            throw InvalidOperationError::amountOutOfRange(shown);
    }
    raw *= Scale;
    // The first decimal weighs 1000 and the fourth 1: ",05" adds 0 * 1000 + 5 * 100 = 500. The
    // limit on decimals above keeps the index from going negative.
    for (qsizetype k = 0; k < fraction.size(); ++k)
        raw += Wide(fraction[k].unicode() - u'0') * Powers[MaxDecimals - 1 - k];
    if (raw > Wide(std::numeric_limits<qint64>::max()))
        throw InvalidOperationError::amountOutOfRange(shown);
    return Currency(qint64(negative ? -raw : raw));
}

int Currency::significantDecimals() const
{
    int decimals = MaxDecimals;
    // Drops trailing zeros one by one: 12.5 is 125000, divisible by 10, 100 and 1000 but not by
    // 10000, so one decimal is left. Zero needs none.
    while (decimals > 0 && m_value % Powers[MaxDecimals - decimals + 1] == 0)
        --decimals;
    return decimals;
}

QString Currency::toString(int decimals, QChar point) const
{
    decimals = checkedDecimals(decimals);
    const Wide unit = Powers[MaxDecimals - decimals];
    const Wide r = divideHalfAway(Wide(m_value), unit); // in units of 10^-decimals
    const Wide magnitude = r < 0 ? -r : r;
    const Wide scale = Powers[decimals];
    QString out;
    // The sign comes from the rounded value, so -0.004 with two decimals is "0.00", not "-0.00".
    if (r < 0)
        out += QLatin1Char('-');
    out += QString::number(quint64(magnitude / scale));
    if (decimals > 0) {
        out += point;
        // Padding keeps the zeros after the point: 1.05 leaves the remainder 5, written "05".
        out += QString::number(quint64(magnitude % scale)).rightJustified(decimals, QLatin1Char('0'));
    }
    return out;
}

QString Currency::toString(int decimals, const QLocale& locale, bool grouped) const
{
    decimals = checkedDecimals(decimals);
    const QString plain = toString(decimals, QLatin1Char('.'));
    const bool negative = plain.startsWith(QLatin1Char('-'));
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    QString digits = plain.mid(negative ? 1 : 0, (point < 0 ? plain.size() : point) - (negative ? 1 : 0));
    if (grouped && !(locale.numberOptions() & QLocale::OmitGroupSeparator)) {
        const QString sep = locale.groupSeparator();
        // Goes from right to left, so an insertion does not shift the places still to come:
        // "1234567" is split at 4, then at 1. Stopping at 0 keeps a separator from leading the
        // number.
        for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
            digits.insert(at, sep);
    }
    QString out = negative ? locale.negativeSign() + digits : digits;
    if (point >= 0)
        out += locale.decimalPoint() + plain.mid(point + 1);
    return out;
}

Currency Currency::rounded(int decimals) const
{
    const Wide unit = Powers[MaxDecimals - checkedDecimals(decimals)];
    // Rounding up can leave the range: max() rounded to whole units throws.
    return checked(divideHalfAway(Wide(m_value), unit) * unit);
}

Currency Currency::operator-() const
{
    return checked(-Wide(m_value));
}

Currency operator+(Currency a, Currency b)
{
    return checked(Wide(a.m_value) + b.m_value);
}

Currency operator-(Currency a, Currency b)
{
    return checked(Wide(a.m_value) - b.m_value);
}

Currency operator*(Currency a, qint64 factor)
{
    return checked(Wide(a.m_value) * factor);
}

Currency operator/(Currency a, qint64 divisor)
{
    return a.scaled(1, divisor);
}

Currency Currency::scaled(qint64 numerator, qint64 denominator) const
{
    return scaledTo(numerator, denominator, MaxDecimals);
}

Currency Currency::scaledTo(qint64 numerator, qint64 denominator, int decimals) const
{
    if (denominator == 0)
        throw InvalidOperationError();
    Wide n = Wide(m_value) * numerator;
    Wide d = denominator;
    // divideHalfAway() needs a positive divisor, so the sign moves to the numerator.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    // One rounding, straight to the decimals asked for.
    const Wide unit = Powers[MaxDecimals - checkedDecimals(decimals)];
    // 1.8% of 0.2777 is 49.986 ten-thousandths: rounded first to 50 and then to two decimals it
    // would become 0.01, while the single division gives 0.00.
    return checked(divideHalfAway(n, d * unit) * unit);
}

Currency Currency::percent(double rate, int decimals) const
{
    return scaledTo(rateRaw(rate), 100 * Scale, decimals);
}

Currency Currency::includedPercent(double rate, int decimals) const
{
    const qint64 r = rateRaw(rate);
    // At -100% the divisor 100 + rate is zero.
    if (r == -100 * Scale)
        throw InvalidOperationError();
    // For 1200 at 20%: 12000000 * 200000 / 1200000 = 2000000, that is 200.00.
    return scaledTo(r, 100 * Scale + r, decimals);
}

void Currency::registerMetaType()
{
    // The static's initializer runs once, so repeated calls do not register the converters again.
    static const bool once = [] {
        QMetaType::registerConverter<Currency, double>(&Currency::toDouble);
        // Two decimals unless the amount needs more, then all four: 1.5 gives "1.50", 1.234 gives
        // "1.2340".
        QMetaType::registerConverter<Currency, QString>(
            [](const Currency& c) { return c.toString(c.significantDecimals() > 2 ? MaxDecimals : 2); });
        return true;
    }();
    Q_UNUSED(once);
}

QVariant Currency::toVariant() const
{
    registerMetaType();
    return QVariant::fromValue(*this);
}

} // namespace kestrel
