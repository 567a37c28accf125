#pragma once
// A date entry field of one date field. A whole date typed (or chosen in the calendar) is written
// at once; a partial text waits, and is an error when the record is posted.

#include "controls/DBFieldLink.h"
#include "controls/DateEdit.h"

namespace kestrel {

class DBDateEdit : public DateEdit
{
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget* parent = nullptr);

    void setDataSet(data::DataSet* dataSet) { m_link.setDataSet(dataSet); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    data::DataSet* dataSet() const { return m_link.dataSet(); }
    const QString& dataField() const { return m_link.fieldName(); }
    data::Field* field() const { return m_link.field(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showValue();
    void userChose(const QDate& date);
    void commit();

    DBFieldLink m_link;
};

} // namespace kestrel
