#pragma once
// A length on paper, kept as a whole number of hundredths of a millimetre so that templates place
// objects exactly (0.1 mm is the designer's step) and a saved file reads back to the same numbers.

#include <QtGlobal>
#include <cmath>
#include <compare>

namespace kestrel::report {

struct Mm
{
    qint32 hundredths = 0;

    static constexpr Mm fromHundredths(qint32 h) { return Mm{h}; }
    static Mm fromMm(double mm) { return Mm{qint32(std::llround(mm * 100.0))}; }
    constexpr double mm() const { return hundredths / 100.0; }

    friend constexpr auto operator<=>(Mm, Mm) = default;
    friend constexpr Mm operator+(Mm a, Mm b) { return Mm{a.hundredths + b.hundredths}; }
    friend constexpr Mm operator-(Mm a, Mm b) { return Mm{a.hundredths - b.hundredths}; }
};

// Shorthand for templates written in code: 12.5_mm.
constexpr Mm operator""_mm(long double v)
{
    return Mm{qint32(v * 100.0L + (v < 0 ? -0.5L : 0.5L))};
}
constexpr Mm operator""_mm(unsigned long long v)
{
    return Mm{qint32(v * 100)};
}

} // namespace kestrel::report
