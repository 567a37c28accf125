#include "controls/FieldText.h"

#include "data/DataSet.h"
#include "data/Field.h"
#include "data/Format.h"

#include <QLocale>

namespace kestrel {

QString valueText(const data::Field& field, const QVariant& value)
{
    if (isNullValue(value))
        return {};
    switch (field.type()) {
    case data::FieldType::Date:
        return value.toDate().toString(u"dd.MM.yyyy"_qs);
    case data::FieldType::Money:
    case data::FieldType::Float:
        return QLocale().toString(value.toDouble(), 'g', 15);
    case data::FieldType::Boolean:
        return value.toBool() ? u"True"_qs : u"False"_qs;
    default:
        return value.toString();
    }
}

QString valueDisplayText(const data::Field& field, const QVariant& value)
{
    if (isNullValue(value))
        return {};
    if (field.type() == data::FieldType::Money)
        return formatCurrency(value.toDouble());
    return valueText(field, value);
}

QString rowText(const data::Field& field, const data::Row& row)
{
    return valueText(field, data::DataSet::rowValue(row, field.index()));
}

QString rowDisplayText(const data::Field& field, const data::Row& row)
{
    return valueDisplayText(field, data::DataSet::rowValue(row, field.index()));
}

} // namespace kestrel
