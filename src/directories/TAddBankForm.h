#pragma once
// The add-bank window "Добавление банка": one new row of its own BANK.DB cursor, stored by OK.

#include "data/Table.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QVariant>

class QLabel;
class QPushButton;

namespace kestrel {

class DBEdit;

class TAddBankForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAddBankForm(QWidget* parent = nullptr);
    ~TAddBankForm() override;

    data::Table Banks;

    QLabel* HeadLab;
    DBEdit* NameEd;
    DBEdit* KorAccEd;
    DBEdit* BIKEd;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    // Stores the row when it is still being edited and closes with OK; a refused row keeps the
    // window open for a correction.
    void OKBtnClick();
};

// Field values a new row of an add window starts with, by field name.
using FieldValues = QList<QPair<QString, QVariant>>;

// Opens the add-bank window with a new bank named `text` (and the values `more`, such as its BIK);
// the new bank's ID, or -1 when the user cancelled (nothing is stored then).
int AddBank(const QString& text, QWidget* parent = nullptr, const FieldValues& more = {});

} // namespace kestrel
