#pragma once
// The texts of a field's value in a row read through the row source, as
// Field::asString() and Field::displayText() give them for the active record.

#include <QString>
#include <QVariant>

namespace kestrel::data {
class Field;
struct Row;
} // namespace kestrel::data

namespace kestrel {

QString rowText(const data::Field& field, const data::Row& row);
QString rowDisplayText(const data::Field& field, const data::Row& row);

} // namespace kestrel
