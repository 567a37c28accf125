#pragma once
// The popup list of the lookup combo box: a lookup list in a window of its own under the combo that
// never takes the keyboard focus, so typing stays in the combo's edit. A selection in it writes
// the key, puts the display value into the combo and closes the list.

#include "controls/TZFDBLookupList.h"

namespace kestrel {

class TZfDBLookupComboBox;

class TMyList : public TZFDBLookupList
{
    Q_OBJECT
public:
    explicit TMyList(TZfDBLookupComboBox* combo);

    data::Field* DisplayField() const { return displayField(); }

protected:
    void KeyValueChanged() override;
    void Click() override;
    // The popup never takes the focus: the combo does.
    void FocusRequested() override;

private:
    TZfDBLookupComboBox* fCombo;
};

} // namespace kestrel
