#pragma once
// The requisite checks of the order being edited, shown as the user types (RowChecks): a control
// whose field fails a check is marked and its hint says why. A required value not filled in yet is
// not marked (the export and check-orders still name it). Checks of fields without a control of
// their own (the correspondent accounts) are shown on the bank's name.

#include "directories/RowChecks.h"

class QWidget;

namespace kestrel {

namespace data {
class DataSet;
}

class RequisiteMarks : public RowChecks
{
    Q_OBJECT
public:
    // Watches `orders` and marks the data-aware controls of `form` bound to it.
    RequisiteMarks(data::DataSet& orders, QWidget& form);
};

} // namespace kestrel
