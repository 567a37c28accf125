#pragma once
// A storage data set as the report engine reads it: rows walked by the cursor, each field as its
// display text where a rule gives one and as its plain value otherwise.

#include "data/DataSet.h"
#include "print/engine/ReportDataSet.h"

#include <functional>
#include <optional>
#include <vector>

namespace kestrel::print {

class DataSetSource : public report::ReportDataSet
{
public:
    // The display text of a field of the current row, or nothing for the plain value.
    using DisplayRule = std::function<std::optional<QString>(const data::Field&)>;

    DataSetSource(QString name, data::DataSet& dataSet, DisplayRule rule = {});

    QString name() const override { return m_name; }
    int fieldIndex(const QString& fieldName) const override;
    void first() override;
    void next() override;
    bool eof() const override;
    // Walks these rows, in this order, instead of the data set's own; nothing walks the data set's.
    void setRowOrder(std::vector<data::Bookmark> rows) { m_order = std::move(rows); }
    QString displayText(int fieldIndex) const override;

private:
    QString m_name;
    data::DataSet& m_dataSet;
    DisplayRule m_rule;
    std::optional<std::vector<data::Bookmark>> m_order;
    size_t m_pos = 0;
};

} // namespace kestrel::print
