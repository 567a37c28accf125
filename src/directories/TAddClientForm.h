#pragma once
// The add-enterprise window "Добавление клиентов": one new row of its own Enterprise.DB cursor,
// stored by OK; its bank is typed into the bank box or picked from the bank window.

#include "data/Table.h"
#include "directories/BankChoice.h"
#include "directories/TAddBankForm.h"

#include <QDialog>

class QPushButton;

namespace kestrel {

class DBCheckBox;
class DBEdit;
class DBMemo;
class TZfDBLookupComboBox;

class TAddClientForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAddClientForm(QWidget* parent = nullptr);
    ~TAddClientForm() override;

    data::Table Clients;
    data::Table Banks;

    DBEdit* ShortNameEd;
    DBEdit* NameEd;
    DBEdit* INNEd;
    QPushButton* BankBtn;
    TZfDBLookupComboBox* BankLkp;
    DBEdit* KPPEd;
    DBEdit* OKATOEd;
    DBCheckBox* IsSrcCh;
    DBCheckBox* IsDstCh;
    DBMemo* PlatAImMemo;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    void BankBtnClick() { m_bank.BankBtnClick(); }
    void BankLkpNotFound();
    // Stores the row when it is still being edited and closes with OK; a refused row keeps the
    // window open for a correction.
    void OKBtnClick();

private:
    BankChoice m_bank;
};

// Opens the add-enterprise window with a new enterprise whose short and full names are `text`;
// the stored enterprise's ID, or -1 when the user cancelled (nothing is stored then). `role`, when
// given, is the flag field ("IsSrc", "IsDst") that starts checked: the role the name was typed for;
// `more`, values the new row starts with (its full name, INN, bank ...).
int AddCLient(const QString& text, QWidget* parent = nullptr, const QString& role = {},
              const FieldValues& more = {});

} // namespace kestrel
