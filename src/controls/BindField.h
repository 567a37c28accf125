#pragma once
// The one way a control is bound to a field: the data-aware edits, the lookup boxes and the search
// edits alike.

#include <QString>

namespace kestrel {

namespace data {
class DataSet;
}

// Binds `control` to `field` of `dataSet` and returns it, so that a control is made and bound in one
// expression.
template <typename Control> Control* bindField(Control* control, data::DataSet& dataSet, const QString& field)
{
    if constexpr (requires { control->setDataSet(&dataSet); })
        control->setDataSet(&dataSet);
    else
        control->setDataSource(&dataSet);
    control->setDataField(field);
    return control;
}

} // namespace kestrel
