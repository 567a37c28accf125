#pragma once
// Small value helpers shared by the storage engine and the layers above it.

#include "data/Currency.h"

#include <QString>
#include <QVariant>

namespace kestrel {

// Process-wide number of decimals of currency values, fixed at start-up whatever the locale says.
void setCurrencyDecimals(int decimals);
int currencyDecimals();
// A currency value in the user's locale with currencyDecimals() decimals, grouped, and no
// currency sign.
QString formatCurrency(Currency value);

// Variant arithmetic of the data layer: an empty (null) operand makes the result empty.
QVariant variantAdd(const QVariant& a, const QVariant& b);
bool isNullValue(const QVariant& v);

// Case folding used wherever names are compared without regard to letter case
// (Cyrillic capitals and small letters are equal).
uint foldChar(uint codePoint);
QString foldCase(const QString& text);

} // namespace kestrel
