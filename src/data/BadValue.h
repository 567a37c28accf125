#pragma once
// A stored value that does not fit its field's type (a hand-edited or imported database: a number
// outside 32 bits in an integer field, a text in an amount, an impossible date, binary bytes in a
// text). It is never read as another value: the field holds this marker, reading the field's value
// raises an error that names the table, row and field, and grids show errorMarker() in its place.
// The stored value is kept as it was, so that a post of other fields leaves it untouched and ordering
// by it still finds the neighbouring rows.

#include <QMetaType>
#include <QString>
#include <QVariant>

namespace kestrel::data {

struct BadValue
{
    QVariant stored; // as SQLite holds it: qlonglong, double, QString or QByteArray
    QString reason;  // "значение 4294967297 вне допустимого диапазона"
    bool operator==(const BadValue& o) const { return stored == o.stored && reason == o.reason; }
};

inline bool isBadValue(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<BadValue>();
}

// What a grid or a list shows in place of a bad value.
inline QString errorMarker()
{
    return QStringLiteral("#ОШИБКА");
}

} // namespace kestrel::data
