#include "controls/TMyList.h"

#include "controls/TZfDBLookupComboBox.h"

namespace kestrel {

namespace {
// A tool-tip-like window: shown on top without activation and never given the focus, so a click
// in it leaves the keyboard focus in the combo.
constexpr Qt::WindowFlags PopupFlags = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
} // namespace

TMyList::TMyList(TZfDBLookupComboBox* combo) : TZFDBLookupList(combo, PopupFlags), fCombo(combo)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setPopup(true);
    set3D(false);
}

void TMyList::KeyValueChanged()
{
    TZFDBLookupList::KeyValueChanged();
    fCombo->PopupChanged();
}

void TMyList::Click()
{
    TZFDBLookupList::Click();
    if (fCombo->listVisible()) {
        fCombo->showChosen(displayValue());
        fCombo->wrListVisible(false);
    }
}

void TMyList::FocusRequested()
{
    if (fCombo->isEnabled() && fCombo->isVisible())
        fCombo->setFocus();
}

} // namespace kestrel
