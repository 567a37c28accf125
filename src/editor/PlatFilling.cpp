// Filling the payer and the recipient of the current order from the directory.

#include "controls/Prompter.h"
#include "controls/TZfDBLookupComboBox.h"
#include "data/Error.h"
#include "directories/TAddClientForm.h"
#include "directories/TClientForm.h"
#include "directories/TNotFoundForm.h"
#include "editor/PlatUtils.h"
#include "editor/TMainForm.h"

using namespace Qt::StringLiterals;

namespace kestrel {

void TMainForm::fillSide(const char* clientField, const QString& prefix, data::Table& accounts,
                         const char* accountField)
{
    ClientsQry.close();
    ClientsQry.setParam(u"Client"_s, field(clientField).asInteger());
    ClientsQry.open();
    if (!Plat.inEditState())
        Plat.edit();
    SetPlatClient(Plat, ClientsQry, prefix);
    if (prefix == u"Dst"_s)
        field("OKATO").setValue(ClientsQry.isEmpty() ? QVariant()
                                                     : ClientsQry.fieldByName(u"OKATO"_s).value());
    ClientsQry.close();
    accounts.first();
    if (!accounts.isEmpty())
        field(accountField).setValue(accounts.fieldByName(u"No"_s).value());
}

void TMainForm::FillSrc()
{
    fillSide("Src", u"Src"_s, SrcAccTab, "SrcAcc");
}

void TMainForm::FillDst()
{
    fillSide("Dst", u"Dst"_s, DstAccTab, "DstAcc");
}

void TMainForm::SrcLkpFound()
{
    FillSrc();
}

void TMainForm::DstLkpFound()
{
    FillDst();
}

void TMainForm::sideNotFound(TZfDBLookupComboBox* box, bool payer)
{
    const QString typed = box->text();
    if (typed.isEmpty())
        return;
    const int choice = TNotFoundForm::Ask(this, payer ? u"Плательщик не найден"_s : u"Получатель не найден"_s,
                                          payer ? u"Плательщик"_s : u"Получатель"_s, typed);
    if (choice == TNotFoundForm::AddToBase) {
        const int id = AddCLient(typed, this);
        if (id < 0)
            return;
        if (!Plat.inEditState())
            Plat.edit();
        field(payer ? "Src" : "Dst").setValue(id);
        payer ? FillSrc() : FillDst();
    } else if (choice == TNotFoundForm::ViewList) {
        payer ? BitBtn1Click() : BitBtn2Click();
    }
}

void TMainForm::SrcLkpNotFound()
{
    sideNotFound(SrcLkp, true);
}

void TMainForm::DstLkpNotFound()
{
    sideNotFound(DstLkp, false);
}

void TMainForm::chooseSide(bool payer)
{
    TClientForm clients(this);
    if (Prompter::instance().exec(clients) != QDialog::Accepted)
        return;
    if (!Plat.inEditState())
        Plat.edit();
    field(payer ? "Src" : "Dst").setValue(clients.currentClientId());
    if (payer) {
        FillSrc();
        // The payer keeps the account chosen in the window; the recipient takes its first one.
        const QString account = clients.currentAccount();
        if (!account.isEmpty())
            field("SrcAcc").setValue(account);
    } else {
        FillDst();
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

void TMainForm::accountNotFound(TZfDBLookupComboBox* box, data::Table& clients, data::Table& accounts,
                                const char* accountField)
{
    const QString number = box->text();
    const QString owner = clients.isEmpty() ? QString() : clients.fieldByName(u"Name"_s).asString();
    if (Prompter::instance().ask(
            this, u"Счет не найден. Добавить счет "_s + number + u" к клиенту "_s + owner + u"?"_s,
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    accounts.append(); // the link to the list's enterprise sets Enterprise
    accounts.fieldByName(u"No"_s).setValue(number);
    try {
        accounts.post();
    } catch (...) {
        accounts.cancel();
        throw;
    }
    if (!Plat.inEditState())
        Plat.edit();
    field(accountField).setValue(number);
}

void TMainForm::SrcAccLkpNotFound()
{
    accountNotFound(SrcAccLkp, SrcTab, SrcAccTab, "SrcAcc");
}

void TMainForm::DstAccLkpNotFound()
{
    accountNotFound(DstAccLkp, DstTab, DstAccTab, "DstAcc");
}

void TMainForm::NazPlatEdNotFound()
{
    const QString code = NazPlatEd->text();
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
