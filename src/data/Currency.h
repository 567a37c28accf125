#pragma once
// The currency amount: a signed 64-bit count of ten-thousandths of the currency unit (four fixed
// decimals). It is the one form of money in the program: typed and stored amounts are read from
// their decimal text or their stored integer straight into it, sums and VAT are computed on it,
// and a double appears only at an edge that takes nothing else (the calculator, a spreadsheet).
//
// The range is every magnitude below 922 337 203 685 477.5808 (2^63 ten-thousandths); a result
// outside it fails with InvalidOperationError, never wraps. Rounding to fewer decimals goes half
// away from zero, as a bookkeeper rounds kopecks.

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QtGlobal>
#include <compare>
#include <limits>

class QLocale;

namespace kestrel {

class Currency
{
public:
    static constexpr qint64 Scale = 10000;
    static constexpr int MaxDecimals = 4;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(qint64 tenThousandths) { return Currency(tenThousandths); }
    // Whole currency units.
    static Currency fromUnits(qint64 units);
    // `amount` × 10000 rounded to the nearest integer (halves to even). A magnitude of
    // 922 337 203 685 477.5808 or more, or a value that is not a number, fails with
    // InvalidOperationError.
    static Currency fromDouble(double amount);

    // Decimal text as a person writes an amount: blanks around it, an optional sign, digits with
    // at most one decimal separator ("." or ","), at most four decimals. Refused with ConvertError,
    // each with its own message: anything else; more than four decimals; digits grouped by blanks,
    // apostrophes or a second separator ("1 234,56", "1.234,56"); and a lone separator before
    // exactly three decimals after one to three leading digits ("1,234", "12.500"), which reads
    // as well as a thousands group - such an amount is written with four decimals ("1,2340").
    // An amount outside the range fails with InvalidOperationError.
    static Currency parse(QStringView text);
    // The same with a bound on the decimals (0 to 4) the text may have.
    static Currency parse(QStringView text, int maxDecimals);

    static constexpr Currency max() { return Currency(std::numeric_limits<qint64>::max()); }
    static constexpr Currency min() { return Currency(-std::numeric_limits<qint64>::max()); }

    constexpr qint64 raw() const { return m_value; }
    double toDouble() const { return double(m_value) / Scale; }
    constexpr bool isNegative() const { return m_value < 0; }
    constexpr bool isZero() const { return m_value == 0; }
    // Decimals needed to write the amount exactly: 0 to 4.
    int significantDecimals() const;

    // The amount with `decimals` decimals (0 to 4, rounded half away from zero), "-" for a negative
    // amount, no grouping. The decimal separator is `point`.
    QString toString(int decimals = 2, QChar point = QLatin1Char('.')) const;
    // The same in a locale's notation: its decimal point and minus sign, and its group separator
    // unless the locale's number options omit it or `grouped` is false.
    QString toString(int decimals, const QLocale& locale, bool grouped = true) const;

    // Rounded to `decimals` (0 to 4), halves away from zero.
    Currency rounded(int decimals) const;

    // Arithmetic; every result outside the range fails with InvalidOperationError.
    Currency operator-() const;
    friend Currency operator+(Currency a, Currency b);
    friend Currency operator-(Currency a, Currency b);
    friend Currency operator*(Currency a, qint64 factor);
    friend Currency operator*(qint64 factor, Currency a) { return a * factor; }
    // Division by a whole number, rounded to the ten-thousandth half away from zero; division by
    // zero fails with InvalidOperationError.
    friend Currency operator/(Currency a, qint64 divisor);
    Currency& operator+=(Currency b) { return *this = *this + b; }
    Currency& operator-=(Currency b) { return *this = *this - b; }
    // amount × numerator / denominator, exactly, rounded to the ten-thousandth half away from zero.
    Currency scaled(qint64 numerator, qint64 denominator) const;
    // `rate` percent of the amount, rounded to `decimals` (kopecks: 2). The rate is taken to the
    // ten-thousandth of a percent (18, 20, 9.0909).
    Currency percent(double rate, int decimals = 2) const;
    // The share of `rate` percent contained in an amount that includes it (VAT in 1200 at 20% is
    // 200): amount × rate / (100 + rate), rounded to `decimals`.
    Currency includedPercent(double rate, int decimals = 2) const;

    friend constexpr auto operator<=>(Currency, Currency) = default;

    // A variant holding the amount (the type is registered, with conversions to double and text).
    QVariant toVariant() const;
    static void registerMetaType();

private:
    Currency scaledTo(qint64 numerator, qint64 denominator, int decimals) const;
    constexpr explicit Currency(qint64 v) : m_value(v) {}
    qint64 m_value = 0;
};

} // namespace kestrel

Q_DECLARE_METATYPE(kestrel::Currency)
