#pragma once
// The data link of a data-aware control: binds the control to one field of a data set. The control
// is told when it must show the field again, when it must write what the user typed (just before a
// post) and when the field's control is to take the focus. A user's first change goes through
// beginChange(), which puts the data set into edit state.

#include "data/DataLink.h"

#include <QString>
#include <functional>

class QKeyEvent;

namespace kestrel::data {
class Field;
}

namespace kestrel {

class DBFieldLink : public data::DataLink
{
public:
    // Shows the field's value again (record re-read, another record, the field written by code).
    std::function<void()> onShowValue;
    // Writes a change the control still holds into the field; may throw (a text that is no value).
    std::function<void()> onUpdateData;
    // The data set's state changed (browse, edit, insert).
    std::function<void()> onEditingChanged;
    // Someone asked for the focus to be put into this field's control.
    std::function<void()> onFocus;

    void setDataSet(data::DataSet* dataSet);
    void setFieldName(const QString& name);
    const QString& fieldName() const { return m_fieldName; }

    // The bound field, or nullptr while the data set is closed or has no such field.
    data::Field* field() const;
    bool active() const;
    bool canModify() const;
    bool inEditState() const;

    // Puts the data set into edit state unless it is in edit or insert state already. Throws the
    // engine's error when it cannot.
    void beginChange();

    // Writes `value` into the field; the control is not told to show it again.
    void write(const QVariant& value);
    bool writing() const { return m_writing; }

    void activeChanged() override { show(); }
    void layoutChanged() override { show(); }
    void recordChanged(data::Field* f) override;
    void dataSetChanged() override { show(); }
    void editingChanged() override;
    void focusControl(data::Field* f) override;
    void updateData() override;

private:
    void show();

    QString m_fieldName;
    bool m_writing = false;
};

// Whether a key press would change the text of an edit (typing, deleting, pasting, undoing).
// `multiLine` also counts Enter, which a memo takes as a line break.
bool isChangingKey(const QKeyEvent* event, bool multiLine = false);

// What every data-aware control offers: the data set and the field it is bound to, through its link.
template <typename Widget> class DataAware : public Widget
{
public:
    using Widget::Widget;

    void setDataSet(data::DataSet* dataSet) { m_link.setDataSet(dataSet); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    data::DataSet* dataSet() const { return m_link.dataSet(); }
    const QString& dataField() const { return m_link.fieldName(); }
    data::Field* field() const { return m_link.field(); }

protected:
    DBFieldLink m_link;
};

} // namespace kestrel
