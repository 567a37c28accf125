/*
 * Ties a one-line edit to one field. A key first opens the record for editing, then changes the
 * text, and the edited text is tried on the field at once. A text the field cannot convert stays
 * marked in m_pending and is tried again, this time strictly, when the focus leaves or the link
 * asks for the data.
 */
#include "controls/DBEdit.h"

#include "controls/Prompter.h"
#include "controls/TypedText.h"
#include "data/DataSet.h"
#include "data/Error.h"
#include "data/Field.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>

using namespace Qt::StringLiterals;

namespace kestrel {

DBEdit::DBEdit(QWidget* parent) : DataAware(parent)
{
    m_link.onShowValue = [this] { showValue(); };
    m_link.onUpdateData = [this] { commit(true); };
    m_link.onFocus = [this] { setFocus(); };
    connect(this, &QLineEdit::textEdited, this, &DBEdit::userEdited);
    showValue();
}

void DBEdit::keyPressEvent(QKeyEvent* event)
{
    // The record goes into edit state before the key changes the text, as the user expects the
    // character to land in the record being edited.
    if (!isReadOnly() && isChangingKey(event) && !guarded([this] { m_link.beginChange(); }, this))
        return;
    QLineEdit::keyPressEvent(event);
}

void DBEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    guarded([this] { commit(true); }, this);
}

void DBEdit::showValue()
{
    const data::Field* f = m_link.field();
    // The field's value replaces whatever was typed, so nothing is left to commit.
    m_pending = false;
    // Set before the text, because the limit belongs to the field now shown; 32767 is the limit a
    // QLineEdit starts with.
    setMaxLength(f && f->type() == data::FieldType::String && f->size() > 0 ? f->size() : 32767);
    const bool integral =
        f && (f->type() == data::FieldType::Integer || f->type() == data::FieldType::AutoInc);
    // The checks on validator() keep a refresh from making a new validator each time.
    if (integral && !validator())
        setValidator(new QRegularExpressionValidator(QRegularExpression(u"[+-]?\\d*"_s), this));
    else if (!integral && validator())
        setValidator(nullptr);
    // setText does not emit textEdited, so showing a value is not taken for typing.
    setText(f ? f->editText() : QString());
    setReadOnly(!f || !f->canModify());
}

void DBEdit::userEdited()
{
    dropControlCharacters(this);
    // Needed besides the key check, since a drop or the context menu changes the text without a
    // key press.
    if (!guarded([this] { m_link.beginChange(); }, this)) {
        showValue();
        return;
    }
    m_pending = true;
    guarded([this] { commit(false); }, this);
}

void DBEdit::commit(bool strict)
{
    // Without a pending edit nothing is written, so merely passing through the control leaves the
    // record untouched.
    if (!m_pending || !m_link.active())
        return;
    const QString t = text();
    try {
        m_link.write(t.isEmpty() ? QVariant() : QVariant(t));
        // Reached only when the write succeeded; after any exception the text stays pending.
        m_pending = false;
    } catch (const ConvertError&) {
        if (strict)
            throw;
    }
}

} // namespace kestrel
