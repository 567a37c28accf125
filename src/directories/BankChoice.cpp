/*
 * Both entry points end in setBank() once a bank is picked or added. A negative id from either
 * dialog means no choice and leaves the enterprise row untouched. A name that was not found can
 * also lead on to the picker.
 */
#include "directories/BankChoice.h"

#include "controls/Prompter.h"
#include "data/DataSet.h"
#include "data/Field.h"
#include "directories/TAddBankForm.h"
#include "directories/TBanksForm.h"
#include "directories/TNotFoundForm.h"

namespace kestrel {

using namespace Qt::StringLiterals;

void BankChoice::setBank(int id)
{
    m_banks.refresh();
    if (!m_enterprise.inEditState())
        m_enterprise.edit();
    m_enterprise.fieldByName(u"Bank"_s).setValue(id);
}

void BankChoice::BankBtnClick()
{
    const data::Field& bank = m_enterprise.fieldByName(u"Bank"_s);
    // A null Bank goes in as -1, a value the test below likewise takes for no bank.
    const int id = ChooseBank(m_owner, bank.isNull() ? -1 : bank.asInteger());
    if (id >= 0)
        setBank(id);
}

void BankChoice::BankLkpNotFound(const QString& text)
{
    // Leaving an empty box is no typed name.
    if (text.isEmpty())
        return;
    switch (TNotFoundForm::Ask(m_owner, u"Банк не найден"_s, u"Банк"_s, text)) {
    case TNotFoundForm::AddToBase:
        if (const int id = AddBank(text, m_owner); id >= 0)
            setBank(id);
        break;
    case TNotFoundForm::ViewList:
        BankBtnClick();
        break;
    default:
        break;
    }
}

} // namespace kestrel
