/*
 * A one-column classifier window whose table setup, storing and closing come from
 * TSimpleTableForm; Choose adds only the reading of the row left current.
 */
#include "directories/TNaznPlatsForm.h"

#include "controls/Prompter.h"

#include <QPushButton>

namespace kestrel {

using namespace Qt::StringLiterals;

TNaznPlatsForm* NaznPlatsForm = nullptr;

TNaznPlatsForm::TNaznPlatsForm(QWidget* parent)
    : TSimpleTableForm(parent, u"Назначения платежа"_s, u"NaznPlat.db"_s,
                       {{u"Descr"_s, u"Назначение платежа"_s, 60}})
{
    Table.fieldByName(u"ID"_s).setReadOnly(true);
    OKBtn->setToolTip(u"Выбрать назначение платежа"_s);
    resize(720, 420);
}

std::optional<QString> TNaznPlatsForm::Choose()
{
    // The window can be accepted with no rows, so emptiness is tested before Descr is read.
    if (Prompter::instance().exec(*this) != QDialog::Accepted || Table.isEmpty())
        return std::nullopt;
    return Table.fieldByName(u"Descr"_s).asString();
}

} // namespace kestrel
