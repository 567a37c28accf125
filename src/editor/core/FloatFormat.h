#pragma once
// The format function of the settings' VAT line: a format text with one floating-point argument.
// Directives: "%" [index ":"] ["-"] [width] ["." precision] type, with the types
//   f  fixed, precision decimals (default 2), rounded half away from zero ("%1.0f" of 18 is "18");
//   n  the same with thousands separators;
//   e  scientific, precision significant digits (default 15), exponent of at least three digits;
//   g  the shortest of fixed and scientific with precision significant digits (default 15);
//   m  the amount with the currency decimals (default) and thousands separators;
// and "%%" for one "%". The decimal point is the locale's. A directive of another type (d, u, x,
// s, p), a "*" width, or a second argument fails with ConvertError, as the value cannot serve it.

#include <QString>

namespace kestrel {

QString formatWithFloat(const QString& format, double value);

} // namespace kestrel
