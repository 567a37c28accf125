#pragma once
// The payment-purpose-text window "Назначения платежа": made at start-up and kept, shown modally as
// a picker whose OK chooses the current text.

#include "directories/TSimpleTableForm.h"

#include <optional>

namespace kestrel {

class TNaznPlatsForm : public TSimpleTableForm
{
    Q_OBJECT
public:
    explicit TNaznPlatsForm(QWidget* parent = nullptr);

    // Shows the window modally; the current row's Descr after OK, nothing when it was closed
    // otherwise.
    std::optional<QString> Choose();
};

extern TNaznPlatsForm* NaznPlatsForm;

} // namespace kestrel
