#pragma once
// Copying an order's fields from a data set on "PLAT.DB" (a list, a template's order) into the
// order being edited, in the field order the editor's handlers expect: each assignment notifies the
// editor's controls as typing would, so that the amount hint, the counterparties' boxes and the
// VAT line follow (the rate NDS comes after its line NDSSTR, so a changed rate rebuilds the line).

#include <QStringList>

namespace kestrel::data {
class DataSet;
}

namespace kestrel {

// The fields of an order in the order they are copied; ID first, which is never copied.
const QStringList& platCopyFields();

// Sets every field of platCopyFields() but ID in `target` (in edit state) to the value of the field
// of the same name in `source`'s current row, an empty value emptying it; `No` is left alone when
// `keepNumber` is set (the copy is a new order with its own number).
void copyPlatFields(const data::DataSet& source, data::DataSet& target, bool keepNumber);

} // namespace kestrel
