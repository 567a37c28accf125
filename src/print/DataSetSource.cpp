#include "print/DataSetSource.h"

namespace kestrel::print {

DataSetSource::DataSetSource(QString name, data::DataSet& dataSet, DisplayRule rule)
    : m_name(std::move(name)), m_dataSet(dataSet), m_rule(std::move(rule))
{
}

int DataSetSource::fieldIndex(const QString& fieldName) const
{
    const data::Field* f = m_dataSet.findField(fieldName);
    return f ? f->index() : -1;
}

QString DataSetSource::displayText(int fieldIndex) const
{
    if (m_dataSet.isEmpty())
        return {};
    const data::Field& f = m_dataSet.fieldByNumber(fieldIndex);
    if (m_rule)
        if (std::optional<QString> text = m_rule(f))
            return *text;
    return f.asString();
}

} // namespace kestrel::print
