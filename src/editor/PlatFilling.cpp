// Filling the payer and the recipient of the current order from the directory.

#include "controls/Prompter.h"
#include "controls/TZfDBLookupComboBox.h"
#include "data/Error.h"
#include "directories/TAddClientForm.h"
#include "directories/TClientForm.h"
#include "directories/TNotFoundForm.h"
#include "editor/MainFormPanels.h"
#include "editor/TMainForm.h"
#include "editor/core/PlatUtils.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace kestrel {

TMainForm::Side TMainForm::side(bool payer)
{
    if (payer)
        return {true, "Src", u"Src"_s, u"плательщик"_s, SrcTab, &m_payer->SrcLkp(), &m_payer->SrcAccLkp()};
    return {
        false, "Dst", u"Dst"_s, u"получатель"_s, DstTab, &m_recipient->DstLkp(), &m_recipient->DstAccLkp()};
}

void TMainForm::fillSide(const Side& s, bool changed)
{
    if (m_editor.fillSide(s.payer, changed))
        s.box->PopupChanged(); // an enterprise its list does not hold is shown by the name just copied
}

void TMainForm::FillSrc()
{
    fillSide(side(true), false);
}

void TMainForm::FillDst()
{
    fillSide(side(false), false);
}

void TMainForm::sideFound(bool payer)
{
    const Side s = side(payer);
    const QString before = s.box->replacedKey();
    fillSide(s, !before.isEmpty() && before != field(s.client).asString());
}

void TMainForm::SrcLkpFound()
{
    sideFound(true);
}

void TMainForm::DstLkpFound()
{
    sideFound(false);
}

void TMainForm::sideNotFound(bool payer)
{
    const Side s = side(payer);
    const QString typed = s.box->text();
    if (typed.isEmpty())
        return;
    const int choice = TNotFoundForm::Ask(this, payer ? u"Плательщик не найден"_s : u"Получатель не найден"_s,
                                          payer ? u"Плательщик"_s : u"Получатель"_s, typed);
    if (choice == TNotFoundForm::AddToBase)
        addSide(s, typed);
    else if (choice == TNotFoundForm::ViewList)
        chooseSide(payer);
    s.box->PopupChanged(); // whatever came of it, the box shows the order's own enterprise
}

// The enterprise added from a side's box is offered for that side; stored without the mark it is
// not in the side's list, and then nothing of it goes into the order.
void TMainForm::addSide(const Side& s, const QString& typed)
{
    const int id = AddCLient(typed, this, s.prefix == u"Src"_s ? u"IsSrc"_s : u"IsDst"_s);
    if (id < 0)
        return;
    updateRestingHint();
    s.list.refresh();
    if (!s.list.locate(u"ID"_s, id)) {
        const QString stored = enterpriseColumn(id, u"ShortName"_s).value_or(typed);
        Prompter::instance().inform(this, u"Предприятие «"_s + stored +
                                              u"» добавлено в справочник, но не отмечено как "_s + s.role +
                                              u", поэтому в платежку не внесено."_s);
        return;
    }
    if (!Plat.inEditState())
        Plat.edit();
    field(s.client).setValue(id);
    fillSide(s, true);
}

void TMainForm::SrcLkpNotFound()
{
    sideNotFound(true);
}

void TMainForm::DstLkpNotFound()
{
    sideNotFound(false);
}

void TMainForm::chooseSide(bool payer)
{
    TClientForm clients(this);
    if (Prompter::instance().exec(clients) != QDialog::Accepted)
        return;
    if (!Plat.inEditState())
        Plat.edit();
    const Side s = side(payer);
    s.list.refresh(); // the window may have added or changed enterprises and accounts
    (payer ? m_editor.SrcAccTab : m_editor.DstAccTab).refresh();
    const QString before = field(s.client).asString();
    field(s.client).setValue(clients.currentClientId());
    fillSide(s, !before.isEmpty() && before != field(s.client).asString());
    // The payer keeps the account chosen in the window; the recipient takes its first one.
    if (payer) {
        const QString account = clients.currentAccount();
        if (!account.isEmpty())
            field("SrcAcc").setValue(account);
    }
}

void TMainForm::BitBtn1Click()
{
    chooseSide(true);
}

void TMainForm::BitBtn2Click()
{
    chooseSide(false);
}

void TMainForm::RefreshContrsDataClick()
{
    FillSrc();
    FillDst();
}

void TMainForm::accountNotFound(bool payer)
{
    const Side s = side(payer);
    struct ShowOrder // the box ends showing what the order holds
    {
        TZfDBLookupComboBox* box;
        ~ShowOrder() { box->PopupChanged(); }
    } showOrder{s.accountBox};
    m_editor.addAccount(payer, s.accountBox->text());
}

void TMainForm::SrcAccLkpNotFound()
{
    accountNotFound(true);
}

void TMainForm::DstAccLkpNotFound()
{
    accountNotFound(false);
}

void TMainForm::NazPlatEdNotFound()
{
    const QString code = m_lower->NazPlatEd().text();
    if (code.isEmpty())
        return;
    Prompter& p = Prompter::instance();
    if (p.ask(this,
              u"Назначение платежа "_s + code + u" в справочнике не найдено."_s +
                  u"Добавить его в справочник?"_s,
              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    const QString description =
        p.inputText(this, u"Добавление назначения платежа"_s, u"Введите опивсание:"_s, QString())
            .value_or(QString());
    data::Table codes(u"PlatNazn"_s, u"aKestrel"_s);
    codes.open();
    codes.append();
    codes.fieldByName(u"Code"_s).setValue(code);
    codes.fieldByName(u"Description"_s).setValue(description);
    codes.post();
    PlatNaznTab.refresh();
}

} // namespace kestrel
