#pragma once
// A storage data set as the report engine reads it: rows walked by the cursor, each field as its
// display text where a rule gives one and as its plain value otherwise.

#include "data/DataSet.h"
#include "print/engine/ReportDataSet.h"

#include <functional>
#include <optional>

namespace kestrel::print {

class DataSetSource : public report::ReportDataSet
{
public:
    // The display text of a field of the current row, or nothing for the plain value.
    using DisplayRule = std::function<std::optional<QString>(const data::Field&)>;

    DataSetSource(QString name, data::DataSet& dataSet, DisplayRule rule = {});

    QString name() const override { return m_name; }
    int fieldIndex(const QString& fieldName) const override;
    void first() override { m_dataSet.first(); }
    void next() override { m_dataSet.next(); }
    bool eof() const override { return m_dataSet.eof(); }
    QString displayText(int fieldIndex) const override;

private:
    QString m_name;
    data::DataSet& m_dataSet;
    DisplayRule m_rule;
};

} // namespace kestrel::print
