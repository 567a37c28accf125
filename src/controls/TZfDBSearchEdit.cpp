#include "controls/TZfDBSearchEdit.h"

#include "controls/Prompter.h"
#include "controls/TypedText.h"
#include "data/DataSet.h"
#include "data/Field.h"

#include <QKeyEvent>

namespace kestrel {

TZfDBSearchEdit::TZfDBSearchEdit(QWidget* parent) : QLineEdit(parent)
{
    // Only the index the data set is ordered by serves the search.
    fLocator.setIndexSwitch(false);
    connect(this, &QLineEdit::textEdited, this, [this] { dropControlCharacters(this); });
}

void TZfDBSearchEdit::Search()
{
    if (!fSrc || fChanging)
        return;
    fLocator.setDataSet(fSrc);
    fChanging = true;
    struct Done
    {
        bool& changing;
        ~Done() { changing = false; }
    } done{fChanging};
    fLocator.locate(fField, text(), false, false);
    const data::Field* field = fSrc->active() ? fSrc->findField(fField) : nullptr;
    if (!field)
        return;
    const QString typed = text();
    const QString value = field->asString();
    const int n = int(typed.size());
    if (typed == value.left(n)) {
        setText(value);
        setSelection(int(value.size()), n - int(value.size()));
    }
}

void TZfDBSearchEdit::keyPressEvent(QKeyEvent* event)
{
    struct Done
    {
        bool& changing;
        ~Done() { changing = false; }
    };
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QLineEdit::keyPressEvent(event);
        fChanging = false;
        return;
    }
    if (event->key() == Qt::Key_Backspace) {
        fChanging = true;
        Done done{fChanging};
        if (hasSelectedText())
            del();
        QLineEdit::keyPressEvent(event); // no search: the data set stays where the last one left it
        return;
    }
    const QString typed = typedText(event);
    if (typed.isEmpty()) { // Delete and the other keys go to the edit's own handling
        QLineEdit::keyPressEvent(event);
        fChanging = false;
        return;
    }
    insert(typed);
    guarded([this] { Search(); }, this);
    fChanging = false;
    event->accept();
}

} // namespace kestrel
