#include "controls/TZfDBSearchEdit.h"

#include "controls/Prompter.h"
#include "controls/TypedText.h"
#include "data/DataSet.h"
#include "data/Field.h"
#include "data/Format.h"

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
    locateText(text());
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

// The locator's rule, answered by the probe where it can: nothing to find costs one seek, and few
// matches a few rows, instead of a walk through the data set in its order. Typing on after a
// found text goes on from the record found: the first record with the longer text is not before it.
void TZfDBSearchEdit::locateText(const QString& typed)
{
    const std::optional<Found> last = std::exchange(fFound, std::nullopt);
    if (fSrc->active())
        fSrc->checkBrowseMode(); // a pending edit is posted before anything is read
    const QString folded = foldCase(typed);
    const RowKey before = fSrc->active() ? keyOf(fSrc->bookmark().row) : RowKey{};
    const bool onFromLast = last && last->dataSet == fSrc && last->field == fField &&
                            folded.startsWith(last->folded) && before == last->row;
    // Remembered only when the record is the first with the text: reached by a search, or kept as
    // the first with a shorter one.
    const auto found = [&](bool first) {
        const RowKey now = keyOf(fSrc->bookmark().row);
        if (first || onFromLast || now != before)
            fFound = Found{folded, now, fSrc, fField};
    };
    switch (fProbe.probe(fSrc, fField, typed)) {
    case SearchProbe::Answer::None:
        return; // the data set stays where it was
    case SearchProbe::Answer::Found:
        if (const std::optional<qint64> first = fProbe.first()) {
            const data::Field& field = fSrc->fieldByName(fField);
            const bool currentMatches =
                !fSrc->isEmpty() && foldCase(field.asString().left(typed.size())) == folded;
            if (!currentMatches)
                fSrc->gotoBookmark(bookmarkOf(RowKey{*first, -1}));
            found(before.rowid == *first);
            return;
        }
        break;
    case SearchProbe::Answer::Unknown:
        break;
    }
    if (fLocator.locate(fField, typed, false, false, onFromLast))
        found(false);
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
