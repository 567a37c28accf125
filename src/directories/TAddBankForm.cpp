/*
 * Adds one bank through a modal dialog whose edits are bound to the dialog's own table cursor.
 * AddBank() drives it: it begins the row, fills it, runs the window and reads the new ID. The
 * constructor only opens the table, so a caller must append the row itself before showing the
 * window. OK posts the row and closes; after a cancel the destructor drops it.
 */
#include "directories/TAddBankForm.h"

#include "controls/BindField.h"
#include "controls/DBEdit.h"
#include "controls/Prompter.h"
#include "controls/WindowCaption.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrel {

using namespace Qt::StringLiterals;

TAddBankForm::TAddBankForm(QWidget* parent)
    : QDialog(parent), Banks(u"BANK.DB"_s), HeadLab(new QLabel(u"Банк"_s, this)), NameEd(new DBEdit(this)),
      KorAccEd(new DBEdit(this)), BIKEd(new DBEdit(this)), OKBtn(new QPushButton(u"ОК"_s, this)),
      CancelBtn(new QPushButton(u"Отмена"_s, this))
{
    setCaption(*this, u"Добавление банка"_s);
    Banks.open();
    const std::pair<DBEdit*, const char*> edits[] = {{NameEd, "Name"}, {KorAccEd, "KorAcc"}, {BIKEd, "BIK"}};
    for (const auto& [edit, field] : edits)
        bindField(edit, Banks, QString::fromLatin1(field));
    QFont bold = HeadLab->font();
    bold.setBold(true);
    HeadLab->setFont(bold);
    NameEd->setMinimumWidth(320);
    OKBtn->setToolTip(u"Добавить банк"_s);
    OKBtn->setDefault(true);
    CancelBtn->setToolTip(u"Отменить добавление банка"_s);
    connect(OKBtn, &QPushButton::clicked, this, &TAddBankForm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* fields = new QFormLayout;
    fields->addRow(u"Название:"_s, NameEd);
    fields->addRow(u"Корсчет:"_s, KorAccEd);
    fields->addRow(u"БИК:"_s, BIKEd);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(HeadLab);
    layout->addLayout(fields);
    layout->addLayout(buttons);
}

TAddBankForm::~TAddBankForm()
{
    // After a cancel the appended row is still being edited, so it is dropped before the table
    // closes.
    if (Banks.active() && Banks.inEditState())
        Banks.cancel();
    Banks.close(); // the controls let go of the fields before the table goes
}

void TAddBankForm::OKBtnClick()
{
    if (guarded([this] { Banks.post(); }, this))
        accept();
}

int AddBank(const QString& text, QWidget* parent, const FieldValues& more)
{
    TAddBankForm form(parent);
    form.Banks.append();
    form.Banks.fieldByName(u"Name"_s).setValue(text);
    // Applied after `text`, so a "Name" entry in `more` replaces it: text "A" with {"Name", "B"}
    // starts the row as "B".
    for (const auto& [name, value] : more)
        form.Banks.fieldByName(name).setValue(value);
    if (Prompter::instance().exec(form) != QDialog::Accepted)
        return -1;
    // OKBtnClick() has posted the row already; this covers a dialog accepted without it. The ID is
    // then read from the same cursor, before the form goes.
    if (form.Banks.inEditState())
        form.Banks.post();
    return form.Banks.fieldByName(u"ID"_s).asInteger();
}

} // namespace kestrel
