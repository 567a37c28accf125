/*
 * Ties a date edit to one date field. Keys and calendar clicks are intercepted to open the record
 * for editing before the date changes; a date the user completes is written at once through the
 * link, and text still unfinished is converted when the link asks for pending data. Showing goes
 * the other way, from the field into the control.
 */
#include "controls/DBDateEdit.h"

#include "controls/Prompter.h"
#include "data/DataSet.h"
#include "data/Error.h"
#include "data/Field.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace kestrel {

DBDateEdit::DBDateEdit(QWidget* parent) : DataAware(parent)
{
    lineEdit()->installEventFilter(this);
    calendarButton()->installEventFilter(this);
    m_link.onShowValue = [this] { showValue(); };
    m_link.onUpdateData = [this] { commit(); };
    m_link.onFocus = [this] { setFocus(); };
    connect(this, &DateEdit::userChanged, this, &DBDateEdit::userChose);
    showValue();
}

bool DBDateEdit::eventFilter(QObject* watched, QEvent* event)
{
    // The record goes into edit state before the first key or calendar click changes the date.
    const bool typing = watched == lineEdit() && event->type() == QEvent::KeyPress &&
                        isChangingKey(static_cast<QKeyEvent*>(event));
    const bool calendar = watched == calendarButton() && event->type() == QEvent::MouseButtonPress;
    // Returning true swallows the event, so when the record cannot be edited the text stays as it
    // was and the calendar does not open.
    if ((typing || calendar) && !isReadOnly() && !guarded([this] { m_link.beginChange(); }, this))
        return true;
    return DateEdit::eventFilter(watched, event);
}

void DBDateEdit::showValue()
{
    const data::Field* f = m_link.field();
    // A missing or bad field value is shown as an empty date. The control is also read-only while
    // it has no field to write to.
    setDate(f && !f->isBad() ? f->asDate() : QDate());
    setReadOnly(!f || !f->canModify());
}

void DBDateEdit::userChose(const QDate& date)
{
    // Does nothing when the filter has already opened the record. If editing is refused, the
    // field's value replaces the user's choice.
    if (!guarded([this] { m_link.beginChange(); }, this)) {
        showValue();
        return;
    }
    // An invalid date stands for an emptied control and is written as a null value.
    guarded([&] { m_link.write(date.isValid() ? QVariant(date) : QVariant()); }, this);
}

void DBDateEdit::commit()
{
    const data::Field* f = m_link.field();
    if (!f || text() == formatDate(f->asDate()))
        return; // untouched: a two-digit year shown must not be read back into another century
    const std::optional<QDate> typed = parseDate(text());
    // Throwing here, rather than reporting, lets the error reach whoever asked for the data.
    if (!typed)
        throw ConvertError::notDate(text());
    if (*typed != f->asDate())
        m_link.write(typed->isValid() ? QVariant(*typed) : QVariant());
}

} // namespace kestrel
