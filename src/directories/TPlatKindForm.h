#pragma once
// The payment-kind window "Справочник видов платежа - Kestrel", made when asked for, modal.

#include "directories/TSimpleTableForm.h"

namespace kestrel {

class TPlatKindForm : public TSimpleTableForm
{
    Q_OBJECT
public:
    explicit TPlatKindForm(QWidget* parent = nullptr);

    QPushButton* CancelBtn;
};

// Opens the payment-kind window modally and frees it when closed.
void EditPlatKinds(QWidget* parent = nullptr);

} // namespace kestrel
