/*
 * Adds one enterprise through a modal dialog that works on its own cursors for enterprises and
 * banks. AddCLient() begins the row, fills in the starting values, runs the window and returns the
 * stored ID. While the window is open the controls write to that one row, and the bank button and
 * unknown bank names are handed to m_bank, which works on the same two tables. OK posts the row;
 * otherwise the destructor cancels it.
 */
#include "directories/TAddClientForm.h"

#include "controls/BindField.h"
#include "controls/DBEdit.h"
#include "controls/DBMemo.h"
#include "controls/Prompter.h"
#include "controls/TZfDBLookupComboBox.h"
#include "controls/WindowCaption.h"
#include "directories/DBCheckBox.h"
#include "directories/DirectoryParts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrel {

using namespace Qt::StringLiterals;

// m_bank is given both tables, so it is declared after them in the class: they are built before it
// and destroyed after it.
TAddClientForm::TAddClientForm(QWidget* parent)
    : QDialog(parent), Clients(u"Enterprise.DB"_s), Banks(u"BANK.DB"_s), ShortNameEd(new DBEdit(this)),
      NameEd(new DBEdit(this)), INNEd(new DBEdit(this)), BankBtn(new QPushButton(u"Банк:"_s, this)),
      BankLkp(new TZfDBLookupComboBox(this)), KPPEd(new DBEdit(this)), OKATOEd(new DBEdit(this)),
      IsSrcCh(new DBCheckBox(u"Может быть плательщиком"_s, this)),
      IsDstCh(new DBCheckBox(u"Может быть получателем"_s, this)), PlatAImMemo(new DBMemo(this)),
      OKBtn(new QPushButton(u"ОК"_s, this)), CancelBtn(new QPushButton(u"Отмена"_s, this)),
      m_bank(this, Clients, Banks)
{
    setCaption(*this, u"Добавление клиентов"_s);
    Banks.setIndexFieldNames(u"Name"_s);
    Clients.open();
    Banks.open();

    const std::pair<DBEdit*, const char*> edits[] = {
        {ShortNameEd, "ShortName"}, {NameEd, "Name"}, {INNEd, "INN"}, {KPPEd, "KPP"}, {OKATOEd, "OKATO"}};
    for (const auto& [edit, field] : edits)
        bindField(edit, Clients, QString::fromLatin1(field));
    bindField(IsSrcCh, Clients, u"IsSrc"_s);
    IsSrcCh->setToolTip(u"Поставьте галочку, ечсли клиент может быть плательщиком"_s);
    bindField(IsDstCh, Clients, u"IsDst"_s);
    IsDstCh->setToolTip(u"Поставьте галочку, если клиент может быть получателем"_s);
    bindField(PlatAImMemo, Clients, u"PlatAIm"_s);

    bindBankLookup(BankLkp, Clients, Banks);
    BankLkp->setToolTip(u"Наберите первые буквы для выбора банка"_s);
    BankLkp->setButtonHint(u"Нажмите на кнопку, чтобы показать список банков"_s);
    // Called when the text typed into the box matches no bank; the text then goes to m_bank.
    BankLkp->OnNotFound = [this](TZfDBLookupComboBox*) { BankLkpNotFound(); };
    BankBtn->setToolTip(u"Нажмите сюда, чтобы выбрать\nбанк из списка"_s);
    // An exception must not leave a Qt slot, so the bank choice runs inside guarded().
    connect(BankBtn, &QPushButton::clicked, this, [this] { guarded([this] { BankBtnClick(); }, this); });

    OKBtn->setToolTip(u"Подтвердить изменения и выйти"_s);
    OKBtn->setDefault(true);
    CancelBtn->setToolTip(u"Отменить изменения и выйти"_s);
    connect(OKBtn, &QPushButton::clicked, this, &TAddClientForm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* fields = new QFormLayout;
    fields->addRow(u"Краткое название:"_s, ShortNameEd);
    fields->addRow(u"Название:"_s, NameEd);
    fields->addRow(u"ИНН:"_s, INNEd);
    fields->addRow(BankBtn, BankLkp);
    fields->addRow(u"КПП"_s, KPPEd);
    fields->addRow(u"ОКАТО"_s, OKATOEd);
    fields->addRow(QString(), IsSrcCh);
    fields->addRow(QString(), IsDstCh);
    fields->addRow(u"Цель платежа:"_s, PlatAImMemo);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(directoryHeading(this, u"Предприятие"_s));
    layout->addLayout(fields);
    layout->addLayout(buttons);
    resize(520, 420);
}

TAddClientForm::~TAddClientForm()
{
    // A row that was begun but not posted is given up here, while the table is still open.
    if (Clients.active() && Clients.inEditState())
        Clients.cancel();
    // The controls let go of the fields before the tables go.
    Clients.close();
    Banks.close();
}

void TAddClientForm::BankLkpNotFound()
{
    const QString text = BankLkp->text();
    m_bank.BankLkpNotFound(text);
}

void TAddClientForm::OKBtnClick()
{
    // When the post fails, guarded() returns false and accept() is skipped, so the row stays in
    // the controls with what was typed.
    if (guarded([this] { Clients.post(); }, this))
        accept();
}

int AddCLient(const QString& text, QWidget* parent, const QString& role, const FieldValues& more)
{
    TAddClientForm form(parent);
    form.Clients.append();
    // The typed name serves as both short and full name until `more` or the user says otherwise.
    form.Clients.fieldByName(u"ShortName"_s).setValue(text);
    form.Clients.fieldByName(u"Name"_s).setValue(text);
    // `role` is used directly as a field name, so it must name a flag field of the table.
    if (!role.isEmpty())
        form.Clients.fieldByName(role).setValue(true);
    // These come last and win over the values above: with text "A" and {"Name", "A Ltd"} the short
    // name stays "A" and the full name becomes "A Ltd".
    for (const auto& [name, value] : more)
        form.Clients.fieldByName(name).setValue(value);
    if (Prompter::instance().exec(form) != QDialog::Accepted)
        return -1;
    // Normally false, as OKBtnClick() has posted; a row accepted some other way is stored here,
    // since its ID is read next.
    if (form.Clients.inEditState())
        form.Clients.post();
    return form.Clients.fieldByName(u"ID"_s).asInteger();
}

} // namespace kestrel
