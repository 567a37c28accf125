/*
 * The mark follows the field: a click writes the opposite value through m_link, and the box is
 * then set from what the field holds.
 */
#include "directories/DBCheckBox.h"

#include "controls/Prompter.h"
#include "data/Field.h"

namespace kestrel {

DBCheckBox::DBCheckBox(const QString& text, QWidget* parent) : DataAware(text, parent)
{
    m_link.onShowValue = [this] { showValue(); };
    showValue();
}

void DBCheckBox::nextCheckState()
{
    const bool wanted = !isChecked();
    guarded(
        [&] {
            m_link.beginChange();
            m_link.write(wanted);
        },
        this);
    // This override does not toggle the box itself, so the mark changes here.
    showValue();
}

void DBCheckBox::showValue()
{
    const data::Field* f = m_link.field();
    setChecked(f && f->asBoolean());
    setEnabled(f && f->canModify());
}

} // namespace kestrel
