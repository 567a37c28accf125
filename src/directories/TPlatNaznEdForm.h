#pragma once
// The payment-purpose-code window "Справочник назначений платежа", made when asked for, modal.

#include "directories/TSimpleTableForm.h"

namespace kestrel {

class TPlatNaznEdForm : public TSimpleTableForm
{
    Q_OBJECT
public:
    explicit TPlatNaznEdForm(QWidget* parent = nullptr);
};

// Opens the payment-purpose-code window modally and frees it when closed.
void EditPlatNazns(QWidget* parent = nullptr);

} // namespace kestrel
