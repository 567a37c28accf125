#pragma once
// The texts of a field's value in a row that was read ahead (DataSet::rowsFrom/rowsBefore), as the
// field itself gives them for its data set's active record.

#include <QString>
#include <QVariant>

namespace kestrel::data {
class Field;
struct Row;
} // namespace kestrel::data

namespace kestrel {

// As Field::asString().
QString valueText(const data::Field& field, const QVariant& value);
// As Field::displayText().
QString valueDisplayText(const data::Field& field, const QVariant& value);

QString rowText(const data::Field& field, const data::Row& row);
QString rowDisplayText(const data::Field& field, const data::Row& row);

} // namespace kestrel
