/*
 * Connects a control's callbacks to a data set. Notices from the data set arrive in the overrides
 * and are passed on to the callbacks that are set, while the control's changes go through
 * beginChange and then write. A flag held during write keeps the link from answering its own
 * change.
 */
#include "controls/DBFieldLink.h"

#include "controls/TypedText.h"
#include "data/DataSet.h"
#include "data/Field.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace kestrel {

void DBFieldLink::setDataSet(data::DataSet* dataSet)
{
    if (dataSet == this->dataSet())
        return;
    follow(dataSet);
    show();
}

void DBFieldLink::setFieldName(const QString& name)
{
    m_fieldName = name;
    show();
}

data::Field* DBFieldLink::field() const
{
    // The field is looked up on each call instead of being kept, so closing the data set or
    // renaming the field leaves no stale pointer here.
    if (!dataSet() || !dataSet()->active() || m_fieldName.isEmpty())
        return nullptr;
    return dataSet()->findField(m_fieldName);
}

bool DBFieldLink::active() const
{
    return field() != nullptr;
}

bool DBFieldLink::canModify() const
{
    const data::Field* f = field();
    return f && f->canModify();
}

bool DBFieldLink::inEditState() const
{
    return dataSet() && dataSet()->inEditState();
}

void DBFieldLink::beginChange()
{
    // A closed or absent data set is passed over silently; an error from edit() goes to the
    // caller.
    if (dataSet() && dataSet()->active() && !dataSet()->inEditState())
        dataSet()->edit();
}

void DBFieldLink::write(const QVariant& value)
{
    data::Field* f = field();
    if (!f)
        return;
    // While this is set, recordChanged is ignored; otherwise the control would reload its text,
    // and move the cursor, in the middle of typing. The flag belongs to this link, so it does not
    // silence other links to the same field.
    m_writing = true;
    try {
        f->setValue(value);
    } catch (...) {
        // Reset on failure as well, or the control would miss later record changes.
        m_writing = false;
        throw;
    }
    m_writing = false;
}

void DBFieldLink::recordChanged(data::Field* f)
{
    if (m_writing)
        return;
    // A null field means the whole record may have changed; a change of another field is of no
    // concern.
    if (!f || f == field())
        show();
}

void DBFieldLink::editingChanged()
{
    if (onEditingChanged)
        onEditingChanged();
}

void DBFieldLink::focusControl(data::Field* f)
{
    if (f && f == field() && onFocus)
        onFocus();
}

void DBFieldLink::updateData()
{
    if (onUpdateData)
        onUpdateData();
}

void DBFieldLink::show()
{
    if (onShowValue)
        onShowValue();
}

bool isChangingKey(const QKeyEvent* event, bool multiLine)
{
    // Backspace and Delete count whatever modifiers are held. Enter is settled here, before the
    // test for typed text, so that a one-line edit does not open the record on it.
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return multiLine;
    default:
        break;
    }
    for (const auto key : {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo})
        if (event->matches(key))
            return true;
    return !typedText(event).isEmpty();
}

} // namespace kestrel
