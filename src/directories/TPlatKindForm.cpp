/*
 * Sets up TSimpleTableForm for one table, with a heading and a Cancel button; EditPlatKinds runs
 * it on the stack.
 */
#include "directories/TPlatKindForm.h"

#include "controls/DBNavigator.h"
#include "controls/Prompter.h"

#include <QPushButton>

namespace kestrel {

using namespace Qt::StringLiterals;

TPlatKindForm::TPlatKindForm(QWidget* parent)
    : TSimpleTableForm(parent, u"Справочник видов платежа - Kestrel"_s, u"PlatKind.db"_s,
                       {{u"PK_Name"_s, u"Название"_s, 40}})
{
    Table.fieldByName(u"PK_ID"_s).setReadOnly(true);
    setHeading(u"Виды платежа"_s);
    Navigator->setHints({});
    OKBtn->setToolTip(u"Подтвердить изменения"_s);
    // With this button present, any result but Accepted drops the open cell's text instead of
    // writing it.
    CancelBtn = addCancelButton(u"Отменить изменения"_s);
}

void EditPlatKinds(QWidget* parent)
{
    TPlatKindForm form(parent);
    Prompter::instance().exec(form);
}

} // namespace kestrel
