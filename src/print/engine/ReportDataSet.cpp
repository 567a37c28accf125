/*
 * Looks up fields and reads cells of rows held in memory.
 */
#include "print/engine/ReportDataSet.h"

namespace kestrel::report {

MemoryDataSet::MemoryDataSet(QString name, QStringList fields, std::vector<QStringList> rows)
    : m_name(std::move(name)), m_fields(std::move(fields)), m_rows(std::move(rows))
{
}

int MemoryDataSet::fieldIndex(const QString& fieldName) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString MemoryDataSet::displayText(int fieldIndex) const
{
    if (eof())
        return {};
    // value() checks its bounds, so a short row or an index of -1 gives an empty text.
    return m_rows[m_pos].value(fieldIndex);
}

} // namespace kestrel::report
