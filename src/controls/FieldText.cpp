/*
 * Picks the field's value out of the row by the field's index and lets the field turn it into
 * text.
 */
#include "controls/FieldText.h"

#include "data/DataSet.h"
#include "data/Field.h"

namespace kestrel {

QString rowText(const data::Field& field, const data::Row& row)
{
    return field.textOf(data::DataSet::rowValue(row, field.index()));
}

QString rowDisplayText(const data::Field& field, const data::Row& row)
{
    return field.displayTextOf(data::DataSet::rowValue(row, field.index()));
}

} // namespace kestrel
