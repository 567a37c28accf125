/*
 * Ties a plain text editor to one field: each change of the text is written at once, and a new
 * value of the field replaces the text. Keys and pastes ask for edit state before the text
 * changes; userChanged() asks again after any change, which also covers ways that pass neither,
 * such as undo. m_loading marks text set by showValue(), so that it is not written back to the
 * field.
 */
#include "controls/DBMemo.h"

#include "controls/Prompter.h"
#include "controls/TypedText.h"
#include "data/DataSet.h"
#include "data/Field.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>

namespace kestrel {

DBMemo::DBMemo(QWidget* parent) : DataAware(parent)
{
    setTabChangesFocus(true);
    m_link.onShowValue = [this] { showValue(); };
    m_link.onFocus = [this] { setFocus(); };
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::userChanged);
    showValue();
}

void DBMemo::setOneLine(bool oneLine)
{
    m_oneLine = oneLine;
    setLineWrapMode(oneLine ? NoWrap : WidgetWidth);
    setVerticalScrollBarPolicy(oneLine ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(oneLine ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (oneLine) {
        // Set before the height is fixed, since oneLineHeight() reads the margin.
        document()->setDocumentMargin(2);
        setFixedHeight(oneLineHeight());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        // setFixedHeight() had set both the minimum and the maximum, so both are released.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    updateGeometry();
}

int DBMemo::oneLineHeight() const
{
    // With a line spacing of 16, a margin of 2 and a frame of 1 this gives 16 + 4 + 2 + 2 = 24.
    return fontMetrics().lineSpacing() + 2 * int(document()->documentMargin()) + 2 * frameWidth() + 2;
}

QSize DBMemo::sizeHint() const
{
    const QSize s = QPlainTextEdit::sizeHint();
    return m_oneLine ? QSize(s.width(), oneLineHeight()) : s;
}

QSize DBMemo::minimumSizeHint() const
{
    const QSize s = QPlainTextEdit::minimumSizeHint();
    return m_oneLine ? QSize(s.width(), oneLineHeight()) : s;
}

void DBMemo::keyPressEvent(QKeyEvent* event)
{
    // When edit state is refused the key is dropped, so the text stays as the field has it.
    if (!isReadOnly() && isChangingKey(event, true) && !guarded([this] { m_link.beginChange(); }, this))
        return;
    QPlainTextEdit::keyPressEvent(event);
}

void DBMemo::insertFromMimeData(const QMimeData* source)
{
    if (!guarded([this] { m_link.beginChange(); }, this))
        return;
    if (source->hasText()) { // as plain text, without control characters other than line breaks
        insertPlainText(withoutControlCharacters(source->text(), true));
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void DBMemo::showValue()
{
    const data::Field* f = m_link.field();
    const QString text = f ? f->editText() : QString();
    setReadOnly(!f || !f->canModify());
    // Setting equal text again would throw the cursor to the start and empty the undo history
    // while the user types.
    if (text == toPlainText())
        return;
    m_loading = true;
    setPlainText(text);
    m_loading = false;
}

void DBMemo::userChanged()
{
    if (m_loading)
        return;
    if (!guarded([this] { m_link.beginChange(); }, this)) {
        showValue();
        return;
    }
    guarded(
        [this] {
            const QString t = toPlainText();
            // An emptied memo is stored as null, not as an empty string.
            m_link.write(t.isEmpty() ? QVariant() : QVariant(t));
            const data::Field* f = m_link.field();
            // If the field keeps only "abcde" of a typed "abcdef", the memo is shown again to
            // match it.
            if (f && f->asString() != t) // cut to the field's size
                showValue();
        },
        this);
}

} // namespace kestrel
