/*
 * Shows a two-column classifier through TSimpleTableForm, in a form that lives only as long as the
 * call to EditPlatNazns.
 */
#include "directories/TPlatNaznEdForm.h"

#include "controls/Prompter.h"

#include <QPushButton>

namespace kestrel {

using namespace Qt::StringLiterals;

// Code is listed first, which makes it the key: a row with it blank is refused.
TPlatNaznEdForm::TPlatNaznEdForm(QWidget* parent)
    : TSimpleTableForm(parent, u"Справочник назначений платежа"_s, u"PlatNazn.db"_s,
                       {{u"Code"_s, u"Код"_s, 10}, {u"Description"_s, u"Описание"_s, 60}})
{
    OKBtn->setToolTip(u"Подтвердить изменения"_s);
    OKBtn->setStatusTip(u"Выход из формы с сохранением всех изменений"_s);
    resize(760, 420);
}

void EditPlatNazns(QWidget* parent)
{
    TPlatNaznEdForm form(parent);
    Prompter::instance().exec(form);
}

} // namespace kestrel
