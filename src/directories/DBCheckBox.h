#pragma once
// A check box of one boolean field: a click puts the record into edit state and writes the mark.

#include "controls/DBFieldLink.h"

#include <QCheckBox>

namespace kestrel {

class DBCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit DBCheckBox(const QString& text, QWidget* parent = nullptr);

    void setDataSet(data::DataSet* dataSet) { m_link.setDataSet(dataSet); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    data::DataSet* dataSet() const { return m_link.dataSet(); }
    data::Field* field() const { return m_link.field(); }

protected:
    void nextCheckState() override;

private:
    void showValue();

    DBFieldLink m_link;
};

} // namespace kestrel
