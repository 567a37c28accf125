/*
 * Couples a one-line edit to a popup list that holds the data and lookup bindings, so the binding
 * accessors forward to it. Typed characters go through KeyPress to Search, which completes the
 * text, and losing the focus goes through DoExit to Check, which writes the key. PopupChanged
 * works the other way, from the data field's key to the text, and does nothing while fAcceptPopup
 * is false. fShownText and fUserChanged tell DoExit whether there is anything to check.
 */
#include "controls/TZfDBLookupComboBox.h"

#include "controls/PopupPlacement.h"
#include "controls/Prompter.h"
#include "controls/TMyList.h"
#include "controls/TypedText.h"
#include "data/DataSet.h"
#include "data/Field.h"

#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>

namespace kestrel {

namespace {
// fAcceptPopup is false while the combo runs its own work.
struct PopupRefusal
{
    explicit PopupRefusal(bool& accept) : m_accept(accept) { m_accept = false; }
    // Goes back to true, not to the former value, so refusals must not be nested: the inner one
    // ending would let PopupChanged in during the outer one's work.
    ~PopupRefusal() { m_accept = true; }
    bool& m_accept;
};
} // namespace

TZfDBLookupComboBox::TZfDBLookupComboBox(QWidget* parent) : QLineEdit(parent)
{
    fButton = new QToolButton(this);
    fButton->setArrowType(Qt::DownArrow);
    fButton->setAutoRaise(true);
    fButton->setFocusPolicy(Qt::NoFocus);
    fButton->setCursor(Qt::ArrowCursor);
    connect(fButton, &QToolButton::clicked, this, [this] { guarded([this] { ButtonCLick(); }, this); });
    // setText raises no textEdited, so texts the combo shows or completes itself do not count as
    // the user's change.
    connect(this, &QLineEdit::textEdited, this, [this] {
        dropControlCharacters(this);
        fUserChanged = true;
    });
    fPopup = new TMyList(this);
    fPopup->setFont(font());
    placeButton();
}

TZfDBLookupComboBox::~TZfDBLookupComboBox() = default;

// ---------------------------------------------------------------- properties kept by the list

data::DataSet* TZfDBLookupComboBox::dataSource() const
{
    return fPopup->dataSource();
}

void TZfDBLookupComboBox::setDataSource(data::DataSet* dataSet)
{
    fPopup->setDataSource(dataSet);
    // Rebinding makes the list writable again, as does DropDown; a read-only state set on the list
    // from outside does not outlast either.
    fPopup->setReadOnly(false);
}

QString TZfDBLookupComboBox::dataField() const
{
    return fPopup->dataField();
}

void TZfDBLookupComboBox::setDataField(const QString& name)
{
    fPopup->setDataField(name);
    fPopup->setReadOnly(false);
}

data::DataSet* TZfDBLookupComboBox::lookupSource() const
{
    return fPopup->lookupSource();
}

void TZfDBLookupComboBox::setLookupSource(data::DataSet* dataSet)
{
    fPopup->setLookupSource(dataSet);
    fPopup->setReadOnly(false);
}

QString TZfDBLookupComboBox::lookupField() const
{
    return fPopup->lookupField();
}

void TZfDBLookupComboBox::setLookupField(const QString& name)
{
    fPopup->setLookupField(name);
    fPopup->setReadOnly(false);
}

QString TZfDBLookupComboBox::lookupDisplay() const
{
    return fPopup->lookupDisplay();
}

void TZfDBLookupComboBox::setLookupDisplay(const QString& names)
{
    fPopup->setLookupDisplay(names);
}

void TZfDBLookupComboBox::setButtonHint(const QString& hint)
{
    fButton->setToolTip(hint);
}

QString TZfDBLookupComboBox::buttonHint() const
{
    return fButton->toolTip();
}

// ---------------------------------------------------------------- typing

void TZfDBLookupComboBox::Search()
{
    PopupRefusal refusal(fAcceptPopup);
    if (!fPopup->listDataSet())
        return;
    data::Field* display = fPopup->DisplayField();
    fPopup->Locate(display, text(), false);
    if (!display)
        return;
    const QString typed = text();
    const QString value = display->asString();
    const int n = int(typed.size());
    // The result of Locate is not tested: this comparison, exact in case, with the record the list
    // now stands on decides. An empty text matches any value and is completed by the whole of it.
    if (typed == value.left(n)) {
        setText(value);
        // With "Ab" typed and "Abbey" found this selects 3 characters backwards from position 5,
        // so the next character typed at 2 replaces the completion.
        setSelection(int(value.size()), n - int(value.size())); // the caret stays after the typed part
    }
}

void TZfDBLookupComboBox::Check()
{
    const QString typed = text();
    data::DataSet* edited = dataSource();
    if (edited && edited->active() && !edited->inEditState())
        edited->edit(); // a refusal ends the check here: no event, nothing written
    // Puts back the text taken before edit(), in case the change of state made the combo show the
    // field's key again. It also clears the selection, so one present after Search is the
    // completion and not the user's.
    setText(typed);
    Search();
    // Only what was in the box counts: "Ab" completed to "Abbey" is cut back to "Ab" and fails the
    // comparison below, while a completion accepted by leaving is already whole and passes.
    if (hasSelectedText())
        del();
    // Cleared only after del(), which can raise textEdited and so set the flag again.
    fUserChanged = false;
    fReplacedKey.clear();
    data::Field* display = fPopup->DisplayField();
    if (display && display->asString() == text()) {
        // Without a data source, master field or key field nothing is written and fReplacedKey
        // stays empty, yet OnFound is still raised.
        if (edited && fPopup->listDataSet() && fPopup->masterField() && fPopup->keyField()) {
            // Must be read before the next line overwrites it.
            fReplacedKey = fPopup->masterField()->asString();
            fPopup->masterField()->setAsString(fPopup->keyField()->asString());
        }
        fShownText = text();
        if (OnFound)
            OnFound(this);
    } else if (OnNotFound) {
        OnNotFound(this); // the text stays as typed, so leaving again checks it again
    }
}

void TZfDBLookupComboBox::showChosen(const QString& text)
{
    setText(text);
    // Set by hand because setText does not do it; leaving then runs Check for the chosen row even
    // when its text equals fShownText.
    fUserChanged = true;
}

void TZfDBLookupComboBox::PopupChanged()
{
    if (!fAcceptPopup)
        return;
    PopupRefusal refusal(fAcceptPopup);
    const data::DataSet* list = fPopup->listDataSet();
    const data::DataSet* edited = dataSource();
    // With either data set closed the text and the change flag stay as they are.
    if (!list || !list->active() || !edited || !edited->active())
        return;
    const data::Field* field = fPopup->field();
    const data::Field* display = fPopup->DisplayField();
    const data::Field* key = fPopup->keyField();
    if (!field || field->isNull())
        setText(QString());
    else if (display && key && !list->isEmpty() && key->asString() == field->asString())
        setText(display->asString());
    else if (UnlistedText) // the list stands on some other record: never show that one
        setText(UnlistedText(this));
    else
        setText(key == display ? field->asString() : QString());
    fShownText = text();
    fUserChanged = false;
    // A long name shown while the user is elsewhere reads from its beginning.
    if (!hasFocus())
        setCursorPosition(0);
}

// Backspace takes the selected completion away first; a printable character replaces the selection
// and searches. Returns whether the key was consumed.
bool TZfDBLookupComboBox::KeyPress(QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (event->key() == Qt::Key_Backspace) {
        // With "Ab" typed and "bey" selected, the edit's own Backspace would only remove the
        // selection; deleting that first lets it take the "b" as well.
        if (hasSelectedText())
            del();
        return false; // the edit deletes the character before the caret as usual
    }
    const QString typed = typedText(event);
    if (typed.isEmpty())
        return false; // Delete and the other keys go to the edit's own handling
    // Consumed before insert and Search, so typing in a read-only box neither changes the text nor
    // moves the lookup data set.
    if (isReadOnly())
        return true;
    insert(typed);
    guarded([this] { Search(); }, this);
    return true;
}

void TZfDBLookupComboBox::KeyDown(QKeyEvent* event)
{
    const int key = event->key();
    if (fListVisible && (key == Qt::Key_Up || key == Qt::Key_Down))
        guarded([&] { fPopup->KeyDown(key, event->modifiers()); }, this);
}

void TZfDBLookupComboBox::keyPressEvent(QKeyEvent* event)
{
    KeyDown(event);
    if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        guarded([this] { ButtonCLick(); }, this); // the click key
        event->accept();
        return;
    }
    if (KeyPress(event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------- the popup list

void TZfDBLookupComboBox::DropDown()
{
    setFocus();
    fPopup->setReadOnly(false);
    // A setting of 0 keeps the combo's width, 250 gives 250 pixels, and -1 gives the larger of the
    // popup's present width and GetWIndowWidth().
    int width = this->width();
    if (fDropDownWidth > 0)
        width = fDropDownWidth;
    else if (fDropDownWidth < 0)
        width = std::max(fPopup->width(), fPopup->GetWIndowWidth());
    fPopup->set3D(false);
    fPopup->resize(width, fPopup->height());
    placePopup(*fPopup, *this);
    fPopup->show();
    update();
}

void TZfDBLookupComboBox::CloseUp()
{
    fPopup->hide();
    update();
}

// Opening and closing must go through here: DropDown and CloseUp do not update fListVisible
// themselves.
void TZfDBLookupComboBox::wrListVisible(bool visible)
{
    if (visible == fListVisible)
        return;
    if (visible)
        DropDown();
    else
        CloseUp();
    fListVisible = visible;
}

void TZfDBLookupComboBox::ButtonCLick()
{
    emit buttonClicked();
    // The state is read after the signal, so a list opened by a directly connected handler is
    // closed again here.
    wrListVisible(!fListVisible);
}

// ---------------------------------------------------------------- leaving, layout

void TZfDBLookupComboBox::DoExit()
{
    if (fListVisible)
        wrListVisible(false);
    // Comparing the texts also catches one left over from a Check that found nothing, which has
    // already cleared fUserChanged.
    if (!fUserChanged && text() == fShownText)
        return; // passing through: the record is left as it is, not even put into edit state
    Check();
}

void TZfDBLookupComboBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A menu or another application taking the keyboard for a while is no leaving.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    guarded([this] { DoExit(); }, this);
}

void TZfDBLookupComboBox::placeButton()
{
    const int w = std::max(16, style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // In a box of 200 by 24 with w 16 and frame 2, the button starts at x 182 and is 20 high; the
    // right text margin keeps the text from running under it.
    fButton->setGeometry(width() - w - frame, frame, w, height() - 2 * frame);
    setTextMargins(0, 0, w, 0);
}

void TZfDBLookupComboBox::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    placeButton();
}

void TZfDBLookupComboBox::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fPopup->setFont(font());
}

void TZfDBLookupComboBox::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    // The combo may have been moved to another top-level window since it was last shown, so the
    // filter moves along with it.
    if (fWindow != window()) {
        if (fWindow)
            fWindow->removeEventFilter(this);
        fWindow = window();
        if (fWindow && fWindow != this)
            fWindow->installEventFilter(this);
    }
}

void TZfDBLookupComboBox::hideEvent(QHideEvent* event)
{
    wrListVisible(false);
    QLineEdit::hideEvent(event);
}

bool TZfDBLookupComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == fWindow && fListVisible) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            wrListVisible(false);
            break;
        default:
            break;
        }
    }
    // The window's events are only watched, never consumed.
    return QLineEdit::eventFilter(watched, event);
}

} // namespace kestrel
