#pragma once
// The currency amount: a signed 64-bit count of ten-thousandths of the currency unit (four fixed
// decimals), so that sums add up exactly.

#include <QtGlobal>
#include <compare>

namespace kestrel {

class Currency
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(qint64 tenThousandths) { return Currency(tenThousandths); }
    // `amount` × 10000 rounded to the nearest integer (halves to even). A magnitude of
    // 922 337 203 685 477.5808 or more, or a value that is not a number, fails with
    // InvalidOperationError.
    static Currency fromDouble(double amount);

    constexpr qint64 raw() const { return m_value; }
    double toDouble() const { return double(m_value) / Scale; }
    constexpr bool isNegative() const { return m_value < 0; }

    friend constexpr auto operator<=>(Currency, Currency) = default;

private:
    constexpr explicit Currency(qint64 v) : m_value(v) {}
    qint64 m_value = 0;
};

} // namespace kestrel
