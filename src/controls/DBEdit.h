#pragma once
// A one-line edit of one field. Text fields are written as the user types; other fields as soon as
// the text is a value of the field's type, and at the latest when the control is left or the record
// is posted (a text that is no value then fails with the engine's conversion error).

#include "controls/DBFieldLink.h"

#include <QLineEdit>

namespace kestrel {

class DBEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);

    void setDataSet(data::DataSet* dataSet) { m_link.setDataSet(dataSet); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    data::DataSet* dataSet() const { return m_link.dataSet(); }
    const QString& dataField() const { return m_link.fieldName(); }
    data::Field* field() const { return m_link.field(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showValue();
    void userEdited();
    // Writes the typed text; with `strict` a text that is no value of the field is an error,
    // otherwise it stays pending.
    void commit(bool strict);

    DBFieldLink m_link;
    bool m_pending = false;
};

} // namespace kestrel
